# Sourced by the browser checks, from the repository's root.

# Fails, naming the Debian package to install, when chromium, node or npm is
# missing, and installs the pinned playwright-core (tests/browser/).
#   browser_check_start CHECK
source scripts/lib/need_tool.sh
browser_check_start() {
  local check=$1
  need_tool "$check" /usr/bin/chromium chromium
  need_tool "$check" node nodejs
  need_tool "$check" npm npm
  (cd tests/browser && npm ci --no-audit --no-fund --silent) ||
    { echo "$check: npm could not install playwright-core (tests/browser/package-lock.json)" >&2; exit 1; }
}

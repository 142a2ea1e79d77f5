# Sourced by the browser checks, from the repository's root.

# Fails, naming the Debian package to install, when chromium, node or npm is
# missing, and installs the pinned playwright-core (tests/browser/).
#   browser_check_start CHECK
browser_check_start() {
  local check=$1 need prog pkg
  for need in chromium:/usr/bin/chromium node:nodejs npm:npm; do
    prog=${need%%:*}
    pkg=${need#*:}
    [[ $prog == chromium ]] && prog=/usr/bin/chromium
    command -v "$prog" >/dev/null || { echo "$check: $prog is missing: install the Debian package $pkg" >&2; exit 1; }
  done
  (cd tests/browser && npm ci --no-audit --no-fund --silent) ||
    { echo "$check: npm could not install playwright-core (tests/browser/package-lock.json)" >&2; exit 1; }
}

# The simulator's 32-bit DLL: it must build with the real Windows calls, need
# no compiler runtime DLL, export Linkage and ImportTable, and import only the
# functions resources/package/gau-imports.txt lists.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)"
dll=build/win32/cockpit.dll
dump=$(i686-w64-mingw32-objdump -p "$dll")
for sym in Linkage ImportTable; do
  grep -Eq "^\s+\[\s*[0-9]+\] $sym$" <<<"$dump" || { echo "$dll does not export $sym"; exit 1; }
done
imports=$(grep 'DLL Name:' <<<"$dump" | awk '{print tolower($3)}' | sort -u | tr '\n' ' ')
for dep in $imports; do
  case "$dep" in
    libgcc*|libstdc++*|libwinpthread*) echo "$dll needs the compiler runtime $dep"; exit 1 ;;
  esac
done
# Its imported functions, against the reviewed list: a new one may need a
# newer Windows than INSTALL.txt names.
source scripts/lib/gau_imports.sh
reviewed=resources/package/gau-imports.txt
new=$(comm -13 <(grep -v '^#' "$reviewed" | sort -u) <(gau_imports "$dll"))
[ -z "$new" ] || { echo "$dll imports what $reviewed does not list (review it, then add it there):"; sed 's/^/  /' <<<"$new"; exit 1; }
echo "$dll exports Linkage and ImportTable; imports: $imports ($(gau_imports "$dll" | wc -l) functions, all in $reviewed)"

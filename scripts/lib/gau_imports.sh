# Sourced by the checks: gau_imports DLL prints "dll function" for every
# function DLL imports by name, the DLL's name in lower case, sorted.
gau_imports() {
  i686-w64-mingw32-objdump -p "$1" |
    awk '/DLL Name:/ { dll = tolower($3); next }
         dll != "" && /^\t[0-9a-f]+\t +[0-9]+ +[^ ]+$/ { print dll, $NF }
         /^$/ { dll = "" }' | sort -u
}

#!/usr/bin/env bash
# Makes the Windows setup program and the portable zip of what the Windows
# build folder (BUILD_DIR, build-win by default) holds, and prints their
# paths: zor-tool-<version>-setup.exe and zor-tool-<version>-windows.zip in
# BUILD_DIR/package. The folder they are made of (BUILD_DIR/package/stage)
# holds the programs, the DLLs they load (Qt's, the compiler's runtime,
# libpq's), Qt's plugins and Russian texts, the example buses and the company
# server's schema. Every DLL that a program or a DLL of the folder loads must
# be in the folder or be one of Windows's own: a DLL found nowhere, or one
# named by a path of this machine, fails the step.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-win}
QT_WIN=${QT_WIN:-$(scripts/build-qt-windows.sh | tail -n 1)}
DEPS_WIN=${DEPS_WIN:-}
version=$(sed -nE 's/^project\(zor_tool VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
# The compiler's runtime DLLs: beside its libgcc (…/gcc/x86_64-w64-mingw32/<version>-posix) and in
# the target's library folder.
libgcc=$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)
runtime=("$(dirname "$libgcc")" /usr/x86_64-w64-mingw32/lib)

out=$BUILD_DIR/package
stage=$out/stage
rm -rf "$out"
mkdir -p "$stage"/{platforms,styles,translations,buses,sql/company}

for program in zor-tool zor-cli zor-sim; do
  cp "$BUILD_DIR/apps/$program/$program.exe" "$stage/"
done
cp "$BUILD_DIR/apps/zor-tool/zor-tool.ico" "$stage/"
cp "$QT_WIN"/bin/Qt6{Core,Gui,Widgets}.dll "$stage/"
cp "$QT_WIN/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$QT_WIN/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
cp /usr/share/qt6/translations/qtbase_ru.qm "$stage/translations/"
cp sim/*.bus "$stage/buses/"
cp sql/company/*.sql "$stage/sql/company/"
# The debugging information stays on the build machine.
find "$stage" -iname '*.exe' -exec x86_64-w64-mingw32-strip --strip-debug {} +
# Qt's folders beside the program, wherever it is installed.
printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n' >"$stage/qt.conf"

# The DLLs the folder's files load, taken from Qt, the dependencies and the
# compiler's runtime until nothing is missing; what Windows has is left.
windows_dll() {
  grep -qixE "(kernel32|kernelbase|ntdll|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|winmm|\
ws2_32|setupapi|cfgmgr32|imm32|uxtheme|dwmapi|version|netapi32|userenv|mpr|msvcrt|secur32|crypt32|ncrypt|wldap32|\
shlwapi|dwrite|d2d1|d3d9|d3d11|d3d12|dxgi|opengl32|usp10|shcore|wtsapi32|authz|rpcrt4|bcrypt|iphlpapi|dnsapi|\
normaliz|powrprof|propsys|winhttp|winspool\.drv|api-ms-win-.*)(\.dll)?" <<<"$1"
}
# The DLLs each file imports, read first so that a failing objdump stops
# the step; a program or DLL that names none is no PE file objdump read.
imports() {
  local file names
  while IFS= read -r -d '' file; do
    names=$(x86_64-w64-mingw32-objdump -p "$file" | sed -nE 's/^\s*DLL Name: (.*)$/\1/p')
    [ -n "$names" ] || { echo "objdump found no imports in $file" >&2; return 1; }
    echo "$names"
  done < <(find "$stage" \( -iname '*.exe' -o -iname '*.dll' \) -print0)
}
while :; do
  names=$(imports | sort -u)
  # Nothing may name a DLL by a path of the build machine.
  if grep -E '[/\\]' <<<"$names"; then
    echo "a file of the Windows package names a DLL by a path" >&2
    exit 1
  fi
  added=0
  while read -r dll; do
    # Windows's file names are of any case.
    [ -n "$(find "$stage" -maxdepth 1 -iname "$dll")" ] && continue
    windows_dll "$dll" && continue
    found=
    for dir in "$QT_WIN/bin" ${DEPS_WIN:+"$DEPS_WIN/bin"} "${runtime[@]}"; do
      found=$(find "$dir" -maxdepth 1 -iname "$dll" | head -n 1)
      [ -n "$found" ] && break
    done
    [ -n "$found" ] || { echo "a file of the Windows package loads $dll, which is nowhere to be found" >&2; exit 1; }
    cp "$found" "$stage/"
    added=1
  done <<<"$names"
  [ "$added" = 1 ] || break
done

zip_name=zor-tool-$version-windows
rm -rf "${out:?}/$zip_name"
cp -r "$stage" "$out/$zip_name"
(cd "$out" && zip -qr "$zip_name.zip" "$zip_name" && rm -rf "$zip_name")
# What the uninstaller removes: each file installed, then each folder,
# deepest first, which goes only when empty.
installed=$out/installed.nsh
(
  cd "$stage"
  find . -type f | sort | sed -e 's|^\./||' -e 's|/|\\|g' -e 's|.*|  Delete "$INSTDIR\\&"|'
  find . -mindepth 1 -type d | sort -r | sed -e 's|^\./||' -e 's|/|\\|g' -e 's|.*|  RMDir "$INSTDIR\\&"|'
) >"$installed"
makensis -V2 -DVERSION="$version" -DSTAGE="$(realpath "$stage")" -DINSTALLED="$(realpath "$installed")" \
  -DOUTFILE="$(realpath "$out")/zor-tool-$version-setup.exe" packaging/windows/zor-tool.nsi >"$out/makensis.log" \
  || { cat "$out/makensis.log" >&2; exit 1; }
ls "$out/zor-tool-$version-setup.exe" "$out/$zip_name.zip"

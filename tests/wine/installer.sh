#!/usr/bin/env bash
# The installer of the Windows build, made by CPack and run under Wine in a prefix of its own:
# a silent install, the installed program started (it must find its DLLs and plugins beside it,
# with nothing on Wine's path), a silent uninstall; then nothing of it may be left.
# Usage: installer.sh WINE64 WINESERVER BUILD_DIR WORK_DIR
set -euo pipefail

wine=$1
wineserver=$2
build=$3
work=$4
e2e="$(cd "$(dirname "$0")/../e2e" && pwd)"

rm -rf "$work"
mkdir -p "$work/shots"
source "$(dirname "$0")/environment.sh"
# Nothing on Wine's path: the installed program must find its DLLs beside it.
use_wine_prefix "$work/prefix" ""

source "$e2e/xsession.sh"
tessaro=
finish() {
    stop_x_session
    "$wineserver" -k 2>/dev/null || true
}
trap finish EXIT

(cd "$build" && cpack -G NSIS -B "$work/package" >"$work/cpack.log" 2>&1) || { tail -20 "$work/cpack.log" >&2; fail "cpack"; }
installer=$(find "$work/package" -maxdepth 1 -name 'Tessaro-*-win*.exe' | head -1)
[ -n "$installer" ] || fail "cpack made no installer"
echo "ok: $(basename "$installer")"

start_x_session "$work"
run_wine wineboot -i >"$work/wineboot.log" 2>&1
"$wineserver" -w
# What the prefix holds of its own; Wine's system folder and temporary files aside.
prefix_files() {
    (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -path '*/Temp' -prune -o -print | sort)
    run_wine reg query 'HKLM\Software\Tessaro' >/dev/null 2>&1 && echo 'registry: HKLM\Software\Tessaro'
    run_wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessaro' >/dev/null 2>&1 \
        && echo 'registry: the uninstall entry'
    true
}
prefix_files >"$work/before.txt"

run_wine "$installer" /S
"$wineserver" -w
folder="$WINEPREFIX/drive_c/Program Files/Tessaro"
for file in Tessaro.exe Tessaro.ini Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll \
            platforms/qwindows.dll styles/qwindowsvistastyle.dll Uninstall.exe; do
    [ -f "$folder/$file" ] || fail "the installation lacks $file"
done
link=$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name 'Tessaro.lnk' | head -1)
[ -n "$link" ] || fail "no Start menu entry"
echo "ok: installed, Start menu entry ${link#"$WINEPREFIX/drive_c/"}"
# The entry in the list of installed programs: where, how large, how to remove it quietly.
entry=$(run_wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessaro' 2>/dev/null | tr -d '\r')
for value in DisplayName DisplayVersion Publisher DisplayIcon UninstallString InstallLocation \
             QuietUninstallString EstimatedSize; do
    grep -q "^ *$value " <<<"$entry" || fail "the uninstall entry lacks $value: $entry"
done
grep -qF 'C:\Program Files\Tessaro' <<<"$(grep '^ *InstallLocation ' <<<"$entry")" \
    || fail "InstallLocation is not the program's folder: $entry"
grep -qF '"C:\Program Files\Tessaro\Uninstall.exe" /S' <<<"$(grep '^ *QuietUninstallString ' <<<"$entry")" \
    || fail "QuietUninstallString does not remove it quietly: $entry"
size=$(sed -n 's/^ *EstimatedSize *REG_DWORD *0x\([0-9a-fA-F]*\)$/\1/p' <<<"$entry")
# Kilobytes, as the list of programs counts them: the Qt DLLs alone take megabytes.
[ -n "$size" ] && [ $((16#$size)) -gt 5000 ] || fail "EstimatedSize is no size in kilobytes: $entry"
echo "ok: the uninstall entry names the folder, the size ($((16#$size)) KB) and the quiet removal"

# Without a server the program opens its window empty, after saying that no server was found.
(cd "$work" && exec env LC_ALL="$wine_locale" "$wine" "C:\\Program Files\\Tessaro\\Tessaro.exe" >>"$work/program.log" 2>&1) &
tessaro=$!
await_focus 'Informationen' >/dev/null
shot installed-program
key Return
gone 'Informationen'
await_focus 'Firebird-Konfiguration' >/dev/null
echo "ok: the installed program runs: its message, then its window"
kill "$tessaro"
wait "$tessaro" 2>/dev/null || true
tessaro=
"$wineserver" -w

uninstall() {
    run_wine "C:\\Program Files\\Tessaro\\Uninstall.exe" /S
    "$wineserver" -w
}
uninstall
prefix_files >"$work/after.txt"
diff -u "$work/before.txt" "$work/after.txt" >&2 || fail "the uninstall left what the lines above name"
echo "ok: uninstalled, nothing left"

# An update keeps the user's Tessaro.ini: a text the user changed and a section of the user's own
# stay, and a key the file lacks (as one of an earlier version lacks the new texts) is added at
# the program's next start from the new texts the update put beside it.
run_wine "$installer" /S
"$wineserver" -w
ini="$folder/Tessaro.ini"
perl -pi -e 's/^LoadBtn=[^\r\n]*/LoadBtn=Mein Ordner/; $_ = "" if /^StatusServerVariable=/' "$ini"
printf '[Eigenes]\r\nZeile=von Hand\r\n' >>"$ini"
run_wine "$installer" /S
"$wineserver" -w
[ -f "$folder/Tessaro.ini.new" ] || fail "the update put no new texts beside Tessaro.ini"
grep -q '^LoadBtn=Mein Ordner' "$ini" || fail "the update replaced a text the user changed"
(cd "$work" && exec env LC_ALL="$wine_locale" "$wine" "C:\\Program Files\\Tessaro\\Tessaro.exe" >>"$work/program.log" 2>&1) &
tessaro=$!
await_focus 'Informationen' >/dev/null
kill "$tessaro"
wait "$tessaro" 2>/dev/null || true
tessaro=
"$wineserver" -w
[ ! -e "$folder/Tessaro.ini.new" ] || fail "the program left the new texts beside Tessaro.ini"
for line in 'LoadBtn=Mein Ordner' 'Zeile=von Hand' 'StatusServerVariable=Server aus der Umgebungsvariablen FIREBIRD: %s'; do
    grep -qF "$line" "$ini" || fail "after the update Tessaro.ini lacks \"$line\""
done
echo "ok: the update kept the user's Tessaro.ini and the program added the new texts"

# Uninstalled, the changed Tessaro.ini stays, and nothing else.
uninstall
prefix_files >"$work/after-update.txt"
diff "$work/before.txt" "$work/after-update.txt" | grep '^[<>]' | sort >"$work/left.txt" || true
printf '%s\n' '> ./Program Files/Tessaro' '> ./Program Files/Tessaro/Tessaro.ini' | diff -u - "$work/left.txt" >&2 \
    || fail "the uninstall after the update did not leave the changed Tessaro.ini alone"
grep -qF 'Zeile=von Hand' "$ini" || fail "the uninstall changed the user's Tessaro.ini"
echo "ok: uninstalled, the changed Tessaro.ini kept"

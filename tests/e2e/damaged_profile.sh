#!/usr/bin/env bash
# A damaged profile file beside a whole last good copy, on a real X display
# (Xvfb) driven by xdotool: the profile file is random bytes, its copy
# profile.prf.bak holds the players "Erika" and "Bernd". The game reads the
# copy, tells the player in its warning box after the start menu (not the
# new-player dialog), and at exit neither the copy nor the damaged bytes
# (kept as profile.prf.bad) are overwritten. Then a save that cannot be
# written (a folder in the file's place, as a full disk would refuse it) is
# told in the same box, and the exit save, with the way free again, writes.
# Screenshots go to SHOT_DIR.
#
#   damaged_profile.sh GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE SHOT_DIR [WIDTHxHEIGHT]
set -uo pipefail

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
e2e_arguments shots size=1024x768 -- "$@"
e2e_begin ostrel_e2e_damaged
mkdir -p "$user_dir"

names="SM_Weiter W_Panel W_OK HM_Panel HM_FreiesSpiel HM_Profile P_Panel P_DELButton"
# shellcheck disable=SC2086
e2e_places $names

# The last good copy: one player without tutorials, active, and the highscores.
cat >"$user_dir/profile.prf.bak" <<'EOF'
<PROFILE ACTIVE_PROFIL="Erika">
	<PROFIL NAME="Erika" POINTS="1234">
		<TUTORIAL SHOW="0"/>
		<UNLOCKS> "|GOD0|" </UNLOCKS>
	</PROFIL>
	<PROFIL NAME="Bernd">
		<TUTORIAL SHOW="0"/>
	</PROFIL>
	<HIGHSCORES/>
</PROFILE>
EOF
# The damaged file: the same bytes on every run.
LC_ALL=C awk 'BEGIN { srand(38); for (i = 0; i < 6000; ++i) printf "%c", int(rand() * 255) + 1 }' \
    >"$user_dir/profile.prf"
cp "$user_dir/profile.prf.bak" "$work/good.prf"
cp "$user_dir/profile.prf" "$work/damaged.prf"

felt=1F6B3A
# A pixel of the screen at an offset from a window's edges has the colour
# EXPECTED within TOLERANCE; the reason in $mismatch otherwise.
mismatch=""
colour_at() {
    local x=$1 y=$2 expected=$3 tolerance=$4 what=$5 found
    found=$("$probe" screen "$x" "$y" "$expected" "$tolerance") && return 0
    mismatch="$what at $x,$y shows ${found:-nothing readable}, not about $expected"
    return 1
}
warning_shown() {
    local cx cy left top right bottom
    read -r cx cy left top right bottom <<<"$(rect_of W_Panel)"
    colour_at $((left + 40)) $((bottom - 40)) 133036 30 "the warning box's panel" &&
        read -r cx cy left top right bottom <<<"$(rect_of W_OK)" &&
        colour_at $((left + 20)) "$cy" 397D86 40 "the warning box's button"
}
main_menu_shown() {
    local cx cy left top right bottom
    colour_at 40 $((height / 2)) $felt 12 "the felt of the main menu" &&
        read -r cx cy left top right bottom <<<"$(rect_of HM_Panel)" &&
        colour_at $((left + 34)) $((bottom - 40)) 122E34 30 "the main menu's panel" &&
        ! warning_shown
}
until_shown() {
    local check=$1 deadline=$((SECONDS + 90))
    until "$check"; do
        [ $SECONDS -ge $deadline ] && fail "$mismatch"
        sleep 0.5
    done
}
step "the game starts with a damaged profile file on $DISPLAY ($size)"
start_game
settled_shot "$work/start.png"

step "past the start menu the warning box tells of the damaged file"
click_window SM_Weiter "$work/start.png"
until_shown warning_shown
"$probe" grab "$shots/damaged_profile_notice_${size}.png" || fail "the screen cannot be read"
grep -q "profile.prf.bad" "$log" || fail "the log does not say where the damaged file is kept"

step "its button leads to the main menu of the restored player"
click_window W_OK "$shots/damaged_profile_notice_${size}.png"
until_shown main_menu_shown
"$probe" grab "$shots/damaged_profile_main_${size}.png" || fail "the screen cannot be read"

step "at exit the copy and the damaged bytes stay, the file holds the player"
stop_game
# The copy is the good one, or a file this run wrote before the exit save.
if ! cmp -s "$user_dir/profile.prf.bak" "$work/good.prf"; then
    copy=$(tr -d '\000' <"$user_dir/profile.prf.bak")
    grep -q 'NAME="Erika"' <<<"$copy" && grep -q '<HIGHSCORES' <<<"$copy" ||
        fail "the last good copy was replaced by a file without the player"
fi
cmp -s "$user_dir/profile.prf.bad" "$work/damaged.prf" || fail "the damaged bytes were not kept as profile.prf.bad"
text=$(tr -d '\000' <"$user_dir/profile.prf")
grep -q 'NAME="Erika"' <<<"$text" || fail "the written profile file has no player Erika"
grep -q '<HIGHSCORES' <<<"$text" || fail "the written profile file is not whole"

step "the next start reads the written file without a word"
start_game
settled_shot "$work/start2.png"
click_window SM_Weiter "$work/start2.png"
until_shown main_menu_shown
[ ! -e "$user_dir/profile.prf.bad1" ] || fail "a whole file was set aside as damaged"

step "a save that cannot be written is told in the warning box"
mv "$user_dir/profile.prf" "$work/written.prf"
mkdir "$user_dir/profile.prf"
"$probe" grab "$work/main2.png" || fail "the screen cannot be read"
click_window HM_Profile "$work/main2.png"
"$probe" grab "$work/profiles.png" || fail "the screen cannot be read"
# Deleting the active player writes the profile file.
click_window P_DELButton "$work/profiles.png"
until_shown warning_shown
"$probe" grab "$shots/save_failed_notice_${size}.png" || fail "the screen cannot be read"
grep -q "cannot write.*profile.prf" "$log" || fail "the log does not name the file that could not be written"
click_window W_OK "$shots/save_failed_notice_${size}.png"
warning_shown && fail "the warning box stayed after its button"

step "with the way free again the exit save writes the file"
rmdir "$user_dir/profile.prf"
stop_game
cmp -s "$user_dir/profile.prf.bad" "$work/damaged.prf" || fail "the damaged bytes kept aside changed"
text=$(tr -d '\000' <"$user_dir/profile.prf")
grep -q 'NAME="Bernd"' <<<"$text" || fail "the exit save did not write the remaining player"
grep -q 'NAME="Erika"' <<<"$text" && fail "the exit save still holds the deleted player"

echo "PASS"

#!/usr/bin/env bash
# A mini-game's end is written to the profile at once, on a real X display
# (Xvfb): a new player opens the campaign (the opening scene skipped) and
# the program is closed; the profile is given the finished first chapter, as
# playing its levels would. Back in the game the map tells the scene that
# closes the chapter, whose end starts the mini-game behind its help; the
# help's skip button ends it and the map returns. The program is then killed
# at once, with no chance to save on its way out: the profile on the disk
# already holds the mini-game's end and the next chapter, and the next start
# opens the map without telling the scene or playing the mini-game again.
# Screenshots: SHOT_DIR/minigame_saved_help.png, minigame_saved_map.png,
# minigame_saved_again.png.
#
#   minigame_saved.sh GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE SHOT_DIR
set -uo pipefail

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
size=1024x768
e2e_arguments shots -- "$@"
e2e_begin ostrel_e2e_minigame_saved

names="SM_Weiter NP_ProfilName_LABEL NP_OKButton T_HELP_CHECKBOX_1_BUTTON T_Weiter HM_Kampagne
       T_END_STORY_CLICK"
# shellcheck disable=SC2086
e2e_places $names
# The mini-game's help is centred on the screen: its skip button stands
# below the text, right of the middle.
cx=$((width / 2))
cy=$((height / 2))

first_chapter_player
profile_has MINIGAME_0_FINISHED && fail "the profile holds the mini-game's end before it was played"
open_campaign_and_skip_scene chapter "$work/main2.png"
sleep 3
settled_shot "$shots/minigame_saved_help.png"
grep -q "no mini-game" "$log" && fail "the data have no mini-game for the scene"
expect_at $((cx + 145 + 90)) $((cy + 158 - 12)) 337680 40 "the help screen's skip button"

step "the help's skip button ends the mini-game; the map returns"
click_at $((cx + 145)) $((cy + 158))
wait_for 60 "$probe" differs "$shots/minigame_saved_help.png" 8 || fail "the skip button changed nothing"
settled_shot "$shots/minigame_saved_map.png"

step "the program is killed at once"
kill -KILL "$game_pid"
wait "$game_pid" 2>/dev/null
game_pid=""
profile_has MINIGAME_0_FINISHED || fail "the profile on the disk lacks the mini-game's end"
iconv -f UTF-16 -t UTF-8 "$user_dir/profile.prf" | grep -q 'KAPITEL KAPITEL="1" RESULT="[1-9]"' ||
    fail "the profile on the disk has the second chapter still locked"

step "the next start opens the map; no scene, no mini-game"
start_game
settled_shot "$work/start3.png"
click_window SM_Weiter "$work/start3.png"
settled_shot "$work/main3.png"
# shellcheck disable=SC2046
xdotool mousemove $(place_of HM_Kampagne) click 1
park
wait_for 60 "$probe" differs "$work/main3.png" 8 || fail "the campaign button changed nothing"
sleep 3
settled_shot "$shots/minigame_saved_again.png"
read -r _ _ left top _ _ <<<"$(rect_of T_END_STORY_CLICK)"
"$probe" png "$shots/minigame_saved_again.png" $((left + 20)) $((top + 13)) 337680 30 >/dev/null &&
    fail "the scene that closes the chapter is told again"
"$probe" png "$shots/minigame_saved_again.png" $((cx + 145 + 90)) $((cy + 158 - 12)) 337680 40 >/dev/null &&
    fail "the mini-game starts again"
stop_game
echo "PASS"

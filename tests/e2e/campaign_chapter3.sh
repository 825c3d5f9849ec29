#!/usr/bin/env bash
# A player who finished the campaign's first two chapters before the third
# one existed, on a real X display (Xvfb): the player is made, the profile
# file is written back as such a player's (the first two chapters with their
# medals and scenes, no record of the third), and the game started again.
# The campaign button tells the mountains' opening scene
# (SHOT_DIR/<size>_chapter3_story.png), whose end deals the third chapter's
# first level on its night-blue cloth (..._chapter3_level.png); the level is
# left for the map (..._chapter3_map.png), which shows the castle, the path
# into the mountains with the third chapter's first marker open and the
# others locked; a click on the open marker deals the level again
# (..._chapter3_dealt.png); ..._chapter3_map_open.png is the map the moment
# the pulsing first marker of the chapter shows.
#
#   campaign_chapter3.sh GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE GENDATA_DIR SHOT_DIR [WIDTHxHEIGHT]
set -uo pipefail

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
e2e_arguments gendata shots size=1024x768 -- "$@"
e2e_begin ostrel_e2e_chapter3

names="SM_Weiter NP_ProfilName_LABEL NP_OKButton T_HELP_CHECKBOX_1_BUTTON T_Weiter HM_Kampagne
       T_END_STORY_CLICK T_STORY_BILD P_ENDE LA_KARTE LA_Titel BUILDING_1_BURG BUILDING_2_STERNWARTE
       LA_KAP_1_LEVEL_3 LA_KAP_2_LEVEL_0 LA_KAP_2_LEVEL_1 LA_KAP_2_LEVEL_2 LA_KAP_2_LEVEL_3 LA_CLOSE"
# shellcheck disable=SC2086
e2e_places $names
shot="$shots/${width}x${height}_chapter3"

step "a new player"
start_game
new_player
stop_game

step "the profile of a player who finished two chapters before the third existed"
profile="$user_dir/profile.prf"
[ -f "$profile" ] || fail "no profile file in $user_dir"
text=$(iconv -f UTF-16 -t UTF-8 "$profile") || fail "the profile file is not UTF-16"
told='"|STORY_ANFANG|" "|K0_L0_GESCHAFFT|" "|K0_L1_GESCHAFFT|" "|K0_L2_GESCHAFFT|" "|STORY_K0_L0|" "|STORY_K0_L1|"
 "|STORY_K0_L2|" "|KAPITEL_0_FINISHED|" "|STORY_KAPITEL_0_ENDE|" "|BUILDING_0_MUEHLE|" "|BUILDING_0_MUEHLE_SHOWN|"
 "|MINIGAME_0_FINISHED|" "|K1_L0_GESCHAFFT|" "|K1_L1_GESCHAFFT|" "|K1_L2_GESCHAFFT|" "|STORY_K1_L0|" "|STORY_K1_L1|"
 "|STORY_K1_L2|" "|KAPITEL_1_FINISHED|" "|STORY_ENDE|" "|FIREWORKS|" "|FIREWORKS_SHOWN|"'
told=$(tr '\n' ' ' <<<"$told")
{
    printf '\xff\xfe'
    sed -e "s#<UNLOCKS/>#<UNLOCKS>$told</UNLOCKS>#" -e "s#<UNLOCKS>#<UNLOCKS>$told #" \
        -e '/KAPITEL KAPITEL="2"/,/<\/KAPITEL>/d' \
        -e '/KAPITEL KAPITEL="[01]"/,/<\/KAPITEL>/s#RESULT="[0-9]"#RESULT="3"#g' <<<"$text" |
        iconv -f UTF-8 -t UTF-16LE
} >"$profile.new" && mv "$profile.new" "$profile"
edited=$(iconv -f UTF-16 -t UTF-8 "$profile")
grep -q KAPITEL_1_FINISHED <<<"$edited" || fail "the profile file could not be edited"
grep -q 'KAPITEL KAPITEL="2"' <<<"$edited" && fail "the third chapter's record is still in the file"
grep -q 'KAPITEL KAPITEL="1" RESULT="3"' <<<"$edited" || fail "the second chapter has no medal in the file"

step "the campaign tells the mountains' opening scene"
start_game
settled_shot "$work/start2.png"
click_window SM_Weiter "$work/start2.png"
settled_shot "$work/main2.png"
# shellcheck disable=SC2046
xdotool mousemove $(place_of HM_Kampagne) click 1
park
wait_for 60 "$probe" differs "$work/main2.png" 8 || fail "the campaign button changed nothing"
# The picture fades in, the paper panel rises with its first text.
story_text_shown() {
    local cx cy left top right bottom
    "$probe" grab "${shot}_story.png" || return 1
    read -r cx cy left top right bottom <<<"$(rect_of T_STORY_BILD)"
    "$probe" dark "${shot}_story.png" $((left + (right - left) * 20 / 100)) $((top + (bottom - top) * 66 / 100)) \
        $((left + (right - left) * 80 / 100)) $((top + (bottom - top) * 87 / 100)) 100 150
}
sleep 3
wait_for 30 story_text_shown || fail "the scene's panel shows no text"
# The mountains' own picture: the night sky over the observatory, not the village's morning.
read -r cx cy left top right bottom <<<"$(rect_of T_STORY_BILD)"
mountains=$(art Story/story_berge)
sky_x=$((left + (right - left) * 85 / 100)) sky_y=$((top + (bottom - top) * 8 / 100))
sky=$(png_colour "$mountains" $((1024 * 85 / 100)) $((768 * 8 / 100)))
"$probe" png "${shot}_story.png" "$sky_x" "$sky_y" "$sky" 40 >/dev/null ||
    fail "the scene's sky at $sky_x,$sky_y shows $(png_colour "${shot}_story.png" "$sky_x" "$sky_y"), not the mountains' $sky"

step "its end deals the third chapter's first level on the night-blue cloth"
click_window T_END_STORY_CLICK "${shot}_story.png"
sleep 3
wait_for 30 "$probe" drawn 3 || fail "no settled table"
"$probe" grab "${shot}_level.png" || fail "the screen cannot be read"
# Somewhere along the table's middle row the cloth shows between the cards: blue above green.
blue_cloth=""
for fx in 3 6 50 94 97; do
    x=$((width * fx / 100))
    for fy in 40 60 80 90; do
        y=$((height * fy / 100))
        colour=$(png_colour "${shot}_level.png" "$x" "$y")
        r=$((16#${colour:0:2})) g=$((16#${colour:2:2})) b=$((16#${colour:4:2}))
        # Blue well above green and red, also where a dimming layer lies over it.
        if [ "$b" -gt $((g + 8)) ] && [ "$b" -gt $((r * 2)) ]; then
            blue_cloth="$x,$y $colour"
            break 2
        fi
    done
done
[ -n "$blue_cloth" ] || fail "no night-blue cloth on the table of the third chapter"
echo "the cloth at $blue_cloth"

step "the level is left for the map"
leave_level_for_map "${shot}_level.png" "$work/pause.png" "${shot}_map.png"
# The info band's button holds its caption at this size too.
check_caption "${shot}_map.png" LA_CLOSE

# The castle the opening scene raised stands on the map.
map=$(art GUI/Screens/map)
read -r cx cy map_left map_top right bottom <<<"$(rect_of LA_KARTE)"
read -r cx cy left top right bottom <<<"$(rect_of BUILDING_1_BURG)"
"$probe" png "${shot}_map.png" "$cx" "$cy" "$(png_colour "$map" $((cx - map_left)) $((cy - map_top)))" 24 >/dev/null &&
    fail "no castle at $cx,$cy"
# The observatory waits for the end of the chapter.
read -r cx cy left top right bottom <<<"$(rect_of BUILDING_2_STERNWARTE)"
"$probe" png "${shot}_map.png" "$cx" "$cy" "$(png_colour "$map" $((cx - map_left)) $((cy - map_top)))" 24 >/dev/null ||
    fail "the observatory stands at $cx,$cy before its time"
# The third chapter's markers on the mountain path: the first open, the others locked.
locked=$(art GUI/Screens/level_locked)
ring=$(png_colour "$locked" 10 30)
for name in LA_KAP_2_LEVEL_1 LA_KAP_2_LEVEL_2 LA_KAP_2_LEVEL_3; do
    read -r cx cy left top right bottom <<<"$(rect_of "$name")"
    "$probe" png "${shot}_map.png" $((left + 10)) "$cy" "$ring" 30 >/dev/null ||
        fail "the locked marker $name shows $(png_colour "${shot}_map.png" $((left + 10)) "$cy")"
    [ "$top" -ge 0 ] && [ "$bottom" -le "$height" ] && [ "$left" -ge 0 ] && [ "$right" -le "$width" ] ||
        fail "the marker $name lies off the screen ($left,$top to $right,$bottom)"
done
read -r cx cy left top right bottom <<<"$(rect_of LA_Titel)"
title_bottom=$bottom
for name in LA_KAP_2_LEVEL_0 LA_KAP_2_LEVEL_1 LA_KAP_2_LEVEL_2 LA_KAP_2_LEVEL_3; do
    read -r cx cy left top right bottom <<<"$(rect_of "$name")"
    [ "$top" -ge "$title_bottom" ] || fail "the marker $name reaches under the title plate"
done
read -r cx cy left top right bottom <<<"$(rect_of LA_KAP_2_LEVEL_0)"
"$probe" png "${shot}_map.png" $((left + 10)) "$cy" "$ring" 30 >/dev/null &&
    fail "the third chapter's first marker is locked"
# It is the next level to play: it pulses, so one look of a few shows it open.
open=$(png_colour "$(art GUI/Screens/level_unlocked)" 10 30)
seen_open=""
for i in $(seq 1 30); do
    "$probe" grab "$work/pulse.png" || fail "the screen cannot be read"
    if "$probe" png "$work/pulse.png" $((left + 10)) "$cy" "$open" 30 >/dev/null; then
        seen_open=1
        cp "$work/pulse.png" "${shot}_map_open.png"
        break
    fi
    sleep 0.15
done
[ -n "$seen_open" ] || fail "the third chapter's first marker never shows open ($open) at $((left + 10)),$cy"

step "a click on the open marker deals the level"
click_window LA_KAP_2_LEVEL_0 "${shot}_map.png"
sleep 2
wait_for 30 "$probe" drawn 3 || fail "no settled table"
"$probe" grab "${shot}_dealt.png" || fail "the screen cannot be read"
read -r cx cy left top right bottom <<<"$(rect_of LA_Titel)"
"$probe" png "${shot}_dealt.png" $((left + 30)) $((top + 22)) D9BB70 30 >/dev/null &&
    fail "the map's title plate is still there: no level was dealt"
colour=$(png_colour "${shot}_dealt.png" "${blue_cloth%%,*}" "$(cut -d' ' -f1 <<<"${blue_cloth#*,}")")
r=$((16#${colour:0:2})) g=$((16#${colour:2:2})) b=$((16#${colour:4:2}))
[ "$b" -gt $((g + 8)) ] && [ "$b" -gt $((r * 2)) ] || fail "the dealt table is not on the night-blue cloth ($colour)"
stop_game

echo "PASS"

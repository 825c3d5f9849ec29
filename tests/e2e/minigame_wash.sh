#!/usr/bin/env bash
# A campaign player meets the washing game after the second chapter's third
# won level (MINIGAME_23), on a real X display (Xvfb), and cleans it to its
# end with real strokes of the held mouse button (xdotool): the window (dirt
# scrubbed off with the sponge, the glass polished with the cloth) or the
# fresco (plaster scraped off, the colours brushed back). A new player opens
# the campaign (the opening scene skipped) and the program is closed; the
# profile is given the won level, as playing it would. Back in the game the
# campaign opens, the level's scene is skipped and the mini-game starts
# behind its help. The game draws one of the slot's alternatives per start;
# a start that drew another kind is closed and started again from the same
# profile. The picture is read off the screen after each tool (compared with
# the generated art), the second tool is refused until the first layer is
# done, the message box announces each layer, the map returns after the win
# and the profile holds the reward. Screenshots: SHOT_DIR/minigame_wash_*.png.
#
#   minigame_wash.sh GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE MINIGAMELOOK GENDATA_DIR SHOT_DIR
set -uo pipefail

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
size=1024x768
e2e_arguments look gendata shots -- "$@"
e2e_begin ostrel_e2e_minigame_wash

names="SM_Weiter NP_ProfilName_LABEL NP_OKButton T_HELP_CHECKBOX_1_BUTTON T_Weiter HM_Kampagne T_END_STORY_CLICK"
# shellcheck disable=SC2086
e2e_places $names

cx=$((width / 2))
cy=$((height / 2))
# The picture (640 x 480) on the left of the middle, the tool slots on the right.
pic_left=$((cx - 410))
pic_top=$((cy - 252))
pic_right=$((pic_left + 640))
pic_bottom=$((pic_top + 480))
tool_x=$((cx + 332))
tool1_y=$((cy - 164))
tool2_y=$((cy + 56))
# Inside the message box (over the picture's middle, below its text), and a
# point of the tool bar's panel, which the box's panel matches.
box_x=$((cx - 90 - 180))
box_y=$((cy - 12 + 40))
panel_x=$((cx + 332))
panel_y=$((cy + 200))

picture() {
    local file="$gendata/Games/Waschen/$1.png"
    [ -f "$file" ] || fail "no generated picture $file"
    echo "$file"
}
# How far the picture on the screen is from a generated picture (0 .. 255).
distance_to() {
    "$look" compare "$1" "$(picture "$2")" "$pic_left" "$pic_top" "$pic_right" "$pic_bottom" || echo 255
}

# Which washing game the screen shows, if any: points of the picture no
# layer covers at the start (the window's curtains, wall and flower pot; the
# fresco's plaster where it has no hole) against the generated pictures.
points_match() {
    local shot=$1 art hits=0 x y tolerance=${POINT_TOLERANCE:-24}
    art=$(picture "$2")
    shift 2
    while [ $# -ge 2 ]; do
        x=$1 y=$2
        shift 2
        "$probe" png "$shot" $((pic_left + x)) $((pic_top + y)) "$(png_colour "$art" "$x" "$y")" "$tolerance" >/dev/null &&
            hits=$((hits + 1))
    done
    [ "$hits" -ge 3 ]
}
which_kind() {
    if points_match "$1" scheibe_sauber 20 240 620 240 320 8 128 450; then
        echo window
    elif points_match "$1" fresko_putz 100 300 500 200 560 420 200 160; then
        echo fresco
    else
        echo other
    fi
}

# Whether the message box stands over the picture: its panel where the
# picture was.
message_shown() {
    "$probe" grab "$work/message.png" || return 1
    "$probe" png "$work/message.png" "$box_x" "$box_y" "$(png_colour "$work/message.png" "$panel_x" "$panel_y")" 12 \
        >/dev/null
}
message_closed() { ! message_shown; }

# One pass of strokes over the whole picture with the left button held: rows
# 20 pixels apart, the pointer moving 32 pixels at a time.
scrub() {
    local y x row=0 x0 x1 step
    xdotool mousemove $((pic_left + 4)) $((pic_top + 4))
    sleep 0.1
    xdotool mousedown 1
    for ((y = pic_top + 4; y < pic_bottom; y += 20)); do
        if ((row % 2 == 0)); then x0=$((pic_left - 8)) x1=$((pic_right + 8)) step=32; else x0=$((pic_right + 8)) x1=$((pic_left - 8)) step=-32; fi
        for ((x = x0; (step > 0 && x <= x1) || (step < 0 && x >= x1); x += step)); do
            xdotool mousemove "$x" "$y"
            sleep 0.012
        done
        row=$((row + 1))
    done
    sleep 0.1
    xdotool mouseup 1
    park
}

# Scrubs until the message box announces the layer (at most four passes).
clean_layer() {
    local what=$1 pass
    for pass in 1 2 3 4; do
        step "$what: pass $pass over the picture"
        scrub
        if wait_for 5 message_shown; then
            step "$what is announced"
            return 0
        fi
    done
    fail "$what was not done after four passes"
}

meet_campaign_minigame K1_L2_GESCHAFFT 23 which_kind
cp "$work/game.png" "$shots/minigame_wash_${got}_start.png"
case $got in
window) first=scheibe_sauber second=scheibe_sauber ;;
fresco) first=fresko_alt second=fresko_farbe ;;
esac
start_distance=$(distance_to "$work/game.png" "$first")

step "the second tool is refused while the first layer is not done"
click_at "$tool_x" "$tool2_y"
wait_for 10 message_shown || fail "taking the second tool first showed no message"
settled_shot "$shots/minigame_wash_${got}_refused.png"
# A press beside the picture closes the message.
click_at $((pic_left - 40)) $((pic_bottom - 40))
wait_for 10 message_closed || fail "a press did not close the message"

clean_layer "the first layer"
settled_shot "$shots/minigame_wash_${got}_first_done.png"

step "the second tool is taken; the press closes the message"
click_at "$tool_x" "$tool2_y"
wait_for 10 message_closed || fail "the message stays after the second tool was taken"
settled_shot "$work/second_tool.png"
message_shown && fail "the second tool was refused after the first layer was done"
done_distance=$(distance_to "$work/second_tool.png" "$first")
step "the picture's distance from the $first picture: $start_distance at the start, $done_distance now"
[ "$done_distance" -lt "$start_distance" ] || fail "the picture did not come nearer the $first picture"
[ "$done_distance" -le 16 ] || fail "the picture is still far from the $first picture ($done_distance)"
clean_layer "the second layer"
# The picture in which the announcement was seen: the solved game gives way to
# the map soon after, and a loaded machine may grab the screen only then.
cp "$work/message.png" "$shots/minigame_wash_${got}_solved.png" || fail "no picture of the announcement"
# Points above and below the message box: the window's glints of polished
# glass; the fresco in its first colours.
case $got in
window)
    for p in "150 110" "520 90"; do
        read -r x y <<<"$p"
        "$probe" png "$shots/minigame_wash_${got}_solved.png" $((pic_left + x)) $((pic_top + y)) ffffff 40 >/dev/null ||
            fail "no glint of polished glass at $x,$y"
    done
    ;;
fresco)
    POINT_TOLERANCE=32 points_match "$shots/minigame_wash_${got}_solved.png" fresko_farbe 100 60 520 100 150 420 560 420 ||
        fail "the fresco does not show its first colours"
    ;;
esac

step "the solved game gives way to the map"
wash_gone() { "$probe" grab "$work/after.png" && [ "$(which_kind "$work/after.png")" = other ] &&
    [ "$(distance_to "$work/after.png" "$second")" -gt 40 ]; }
wait_for 90 wash_gone || fail "the washing game stays on the screen"
settled_shot "$shots/minigame_wash_map.png"
grep -q "There is no mini-game" "$log" && fail "the mini-game was not found"
stop_game

step "the profile holds the reward"
profile_has "MINIGAME_23_FINISHED" || fail "the profile has no MINIGAME_23_FINISHED"

echo "PASS"

#!/usr/bin/env bash
# One mini-game met twice in one run of the program, as the story has it:
# the scenes after the first chapter's third level and after the third
# chapter's second level both start MINIGAME_13. A new player opens the
# campaign (the opening scene skipped) and the program is closed; the
# profile is given both won levels, as playing them would. Back in the game
# the campaign opens, the first of the two scenes is skipped and the slot's
# game starts behind its help. The game draws one of the slot's alternatives
# per run; a start that drew another than the singing stones (the sequence
# game) is closed and started again from the same profile. The stones are
# played with real clicks: each stage's order is read off the screen as
# the stones light up (screenprobe lights) and clicked back, stage after
# stage until the game is won. The map returns and plays the second scene;
# skipped, it starts the same game again, which must be a fresh game: its
# help, its first short stage, played again to its win. Screenshots:
# SHOT_DIR/minigame_again_first.png, minigame_again_first_won.png,
# minigame_again_second_help.png, minigame_again_second.png,
# minigame_again_second_won.png, minigame_again_map.png.
#
#   minigame_again.sh GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE MINIGAMELOOK GENDATA_DIR SHOT_DIR
set -uo pipefail

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
size=1024x768
e2e_arguments look gendata shots -- "$@"
e2e_begin ostrel_e2e_minigame_again

names="SM_Weiter NP_ProfilName_LABEL NP_OKButton T_HELP_CHECKBOX_1_BUTTON T_Weiter HM_Kampagne T_END_STORY_CLICK"
# shellcheck disable=SC2086
e2e_places $names

# The mini-games' windows are placed from the screen's middle.
cx=$((width / 2))
cy=$((height / 2))

# The four stones (red, green, blue, yellow) stand in a row; their middles.
stones=("$((cx - 270)) $((cy + 30))" "$((cx - 90)) $((cy + 30))" "$((cx + 90)) $((cy + 30))" "$((cx + 270)) $((cy + 30))")
# The data's stages: the first three stones long, each next one longer, the
# game won with the stage of six (MIN_LENGTH 3, MAX_LENGTH 5).
stages=(3 4 5 6)

# How far the screen's moss behind the stones is from the generated moss
# (0 .. 255); the stones and the words over it keep it from 0.
moss_distance() {
    "$look" compare "$1" "$(art Games/Sequenz/moos)" $((cx - 380)) $((cy + 10 - 210)) $((cx + 380)) \
        $((cy + 10 + 210)) || echo 255
}
is_stones() { [ "$(moss_distance "$1")" -le 40 ]; }

# The help screen's OK button, clicked until the screen changes around it.
close_help() {
    local before="$work/before_ok.png"
    "$probe" grab "$before" || fail "the screen cannot be read"
    xdotool mousemove $((cx - 145)) $((cy + 158)) click 1
    park
    wait_for 60 "$probe" changed "$before" $((cx - 345)) $((cy - 42)) $((cx + 55)) $((cy + 358)) ||
        fail "the help's OK button changed nothing"
}

# The stones' middles as the watcher takes them.
lamps=()
for k in "${stones[@]}"; do
    # shellcheck disable=SC2206
    lamps+=($k)
done

# A watcher of the stones in the background (common.sh ends it on exit),
# started before a stage is shown; watch_order waits for it and sets
# $order to what it saw.
order=""
watch_start() {
    "$probe" lights 60 15 "${lamps[@]}" >"$work/lights.txt" &
    watch_pid=$!
}
watch_order() {
    wait "$watch_pid" || fail "no stone lit up"
    watch_pid=""
    order=$(tr '\n' ' ' <"$work/lights.txt")
}
watch_stop() {
    [ -n "$watch_pid" ] && kill "$watch_pid" 2>/dev/null && wait "$watch_pid" 2>/dev/null
    watch_pid=""
}

# The stages of one game, the first one's watcher already running: each
# order read as the stones light up, then clicked back stone by stone.
# PREFIX names the screenshots of the first stage (PREFIX.png) and of the
# win (PREFIX_won.png).
play_stones() {
    local prefix=$1 stage count k x y
    for stage in 0 1 2 3; do
        watch_order
        count=$(wc -w <<<"$order")
        step "stage $((stage + 1)): the stones sang $order"
        [ "$count" = "${stages[$stage]}" ] ||
            fail "stage $((stage + 1)) lit $count stones ($order), not ${stages[$stage]}"
        for k in $order; do
            read -r x y <<<"${stones[$((k - 1))]}"
            xdotool mousemove "$x" "$y" click 1
            sleep 0.15
        done
        [ "$stage" = 0 ] && "$probe" grab "$shots/$prefix.png"
        # The last stone clicked lights; the next stage sings two seconds later.
        if [ "$stage" != 3 ]; then
            sleep 0.5
            watch_start
        fi
    done
    park
    "$probe" grab "$shots/${prefix}_won.png" || fail "the screen cannot be read"
}

# The timer bar's filled share in percent as the game begins (the bar
# under the title, 320 x 28, read along a row above its words): a fresh
# start begins with a full clock.
clock_share() {
    "$probe" bar $((cx - 160)) $((cy - 292)) $((cx + 160)) $((cy - 280)) 2 | head -n 1
}

# The screen has left the stones: the map (or a scene over it).
stones_gone() {
    "$probe" grab "$work/left.png" && ! is_stones "$work/left.png"
}

# --- the run ----------------------------------------------------------------------

campaign_player

step "the player has won the two levels whose scenes start MINIGAME_13"
add_unlock K0_L2_GESCHAFFT
add_unlock K2_L1_GESCHAFFT
saved="$work/saved_user"
cp -a "$user_dir" "$saved"

found=0
for attempt in $(seq 1 24); do
    rm -rf "$user_dir"
    cp -a "$saved" "$user_dir"
    step "start $attempt: the campaign opens with the first scene; skipping it starts the mini-game"
    start_game
    settled_shot "$work/start.png"
    click_window SM_Weiter "$work/start.png"
    settled_shot "$work/main.png"
    open_campaign_and_skip_scene "first_$attempt" "$work/main.png"
    grep -q "There is no mini-game" "$log" && fail "the data have no mini-game MINIGAME_13"
    settled_shot "$work/help.png"
    close_help
    # The first stage sings two seconds after the help: watched from now on.
    watch_start
    settled_shot "$work/game.png"
    step "the moss behind the game lies $(moss_distance "$work/game.png") from the stones' moss"
    if is_stones "$work/game.png"; then
        found=1
        break
    fi
    step "this run drew another of the slot's games; the program is closed and started again"
    watch_stop
    stop_game
done
[ "$found" = 1 ] || fail "twenty-four runs never drew the singing stones"

share=$(clock_share)
step "the first start of the singing stones begins with ${share:-no}% of its clock"
[ "${share:-0}" -ge 95 ] || fail "the first start's clock is not full: ${share:-no bar}%"
play_stones minigame_again_first
wait_for 90 stones_gone || fail "the won game stays on the screen"

step "the map plays the second scene; skipped, it starts the same game again"
wait_for 60 "$probe" drawn 3 || step "the scene still moves; taken as it stands"
"$probe" grab "$work/scene_second.png" || fail "the screen cannot be read"
click_window T_END_STORY_CLICK "$work/scene_second.png"
grep -q "There is no mini-game" "$log" && fail "the second scene found no mini-game"
settled_shot "$shots/minigame_again_second_help.png"
# The game's help as at the first start, not an empty screen.
"$probe" same "$work/help.png" 16 >/dev/null || fail "the second start does not show the game's help"

close_help
watch_start
settled_shot "$work/second.png"
is_stones "$work/second.png" || fail "the second start shows no stones: $(moss_distance "$work/second.png")"
share=$(clock_share)
step "the second start begins with ${share:-no}% of its clock"
[ "${share:-0}" -ge 95 ] || fail "the second start's clock is not full: ${share:-no bar}%"

step "the second start is a fresh game: from the first short stage to its win"
play_stones minigame_again_second
wait_for 90 stones_gone || fail "the game won the second time stays on the screen"
settled_shot "$shots/minigame_again_map.png"
stop_game

step "the profile holds the reward"
profile_has MINIGAME_13_FINISHED || fail "the profile has no MINIGAME_13_FINISHED"

echo "PASS"

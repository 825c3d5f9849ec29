#!/usr/bin/env bash
# Tables that grow stay between the header and the button bar, on a real X
# display (Xvfb) with real drags: FreeCell dealt from a seed gets a column
# grown long, Yukon is dealt and played a few moves. After the moves the
# screenshot shows the highest card's top edge and the lowest card's bottom
# edge where the same moves put them headless (cornerplan checks there that
# they lie inside the table window); the pointer then rests on the table, at
# its bottom edge and on the button bar, and the corners stay where they were.
#
#   table_corners.sh GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE CORNERPLAN [SHOTS_DIR] [WIDTHxHEIGHT]
set -uo pipefail

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
e2e_arguments cornerplan shots= size=1024x768 -- "$@"
e2e_begin "ostrel_corners_$size"
cp -r "$run_source/branding" "$run/branding" 2>/dev/null

# The pointer rests on the button bar between clicks, clear of the table.
park_x=$((width * 59 / 100))
park_y=$((height - 24))

e2e_places SM_Weiter NP_HELP_CHECKBOX_3 NP_OKButton HM_FreiesSpiel FG_StartButton

# The pointer rests at X Y while the screen is drawn again and again: five
# settled looks in a row, then the corners are checked.
rest_and_check() {
    local x=$1 y=$2 where=$3 tag=$4 n
    xdotool mousemove "$x" "$y"
    for n in 1 2 3 4 5; do
        sleep 0.3
        wait_for 60 "$probe" drawn 3 || fail "no settled screen with the pointer $where"
    done
    check_corners "with the pointer $where" "$work/${tag}_rest.png"
}

# The corners cornerplan named show on the screen as they did headless.
check_corners() {
    local when=$1 shot=$2 kind which x y colour
    "$probe" grab "$shot" || fail "the screen cannot be read"
    while read -r kind which x y colour; do
        [ "$kind" = CORNER ] || continue
        "$probe" png "$shot" "$x" "$y" "$colour" 48 >/dev/null ||
            fail "$when the $which corner at $x,$y shows $("$probe" png "$shot" "$x" "$y" "$colour" 48), not the card colour $colour"
    done <<<"$plan"
}

first_start=1
# play_game VARIANT SEED MODE N TAG: deals the variant from SEED with real
# clicks, plays cornerplan's drags and checks the corners.
play_game() {
    local variant=$1 seed=$2 mode=$3 count=$4 tag=$5
    step "$variant worked out headless (seed $seed, $mode $count)"
    mkdir -p "$work/probe_$tag" "$work/probe_xdg_$tag"
    plan=$(cd "$work/probe_$tag" && XDG_DATA_HOME="$work/probe_xdg_$tag" "$cornerplan" "$run_source/vexar.gob" \
        "$size" "$variant" "$seed" "$park_x" "$park_y" "$mode" "$count" 2>"$work/cornerplan_$tag.txt") ||
        fail "the game cannot be worked out: $(tail -n 5 "$work/cornerplan_$tag.txt") $(tail -n 3 <<<"$plan")"
    grep -v "^DRAG " <<<"$plan"
    local drags
    drags=$(grep -c "^DRAG " <<<"$plan")
    [ "$drags" -gt 0 ] || fail "the plan names no move"

    step "the game starts on $DISPLAY"
    : >"$log"
    e2e_start_game
    wait_for 120 "$probe" drawn 3 || fail "no settled menu screen"
    if [ "$first_start" = 1 ]; then
        settled_grab start
        step "a first player is made, without tips"
        new_player_without_tips
        cp "$work/main.png" "$work/${tag}_main.png"
        first_start=0
    else
        settled_grab "${tag}_start"
        click_window SM_Weiter "$work/${tag}_start.png"
        settled_grab "${tag}_main"
    fi

    step "free play: $variant is chosen, the seed typed and the game dealt"
    click_window HM_FreiesSpiel "$work/${tag}_main.png"
    sleep 1
    settled_grab "${tag}_freeplay"
    # shellcheck disable=SC2046
    click_at $(grep "^GAME " <<<"$plan" | cut -d' ' -f2,3)
    sleep 1
    settled_grab "${tag}_chosen"
    xdotool type --delay 120 "$seed"
    sleep 0.5
    settled_grab "${tag}_seed"
    click_window FG_StartButton "$work/${tag}_seed.png"
    sleep 3
    settled_grab "${tag}_dealt_tip"
    # The game's short rules stand over the table until a click sends them away.
    xdotool mousemove $((width * 49 / 100)) $((height * 39 / 100)) click 1
    park
    wait_for 60 "$probe" differs "$work/${tag}_dealt_tip.png" 4 || fail "a click on the short rules left them standing"
    settled_grab "${tag}_dealt"

    step "$drags moves by real drags"
    local n=0 previous="$work/${tag}_dealt.png" kind fx fy tx ty l t r b
    while read -r kind fx fy tx ty l t r b; do
        [ "$kind" = DRAG ] || continue
        n=$((n + 1))
        drag "$fx" "$fy" "$tx" "$ty"
        wait_for 60 "$probe" changed "$previous" "$l" "$t" "$r" "$b" ||
            fail "drag $n ($fx,$fy to $tx,$ty) did not show on the table at $l,$t-$r,$b"
        settled_grab "${tag}_move_$((n % 2))"
        previous="$work/${tag}_move_$((n % 2)).png"
    done <<<"$plan"
    settled_grab "${tag}_played"
    check_corners "after the moves" "$work/${tag}_played_again.png"

    step "the corners stay while the pointer rests on the table, at its edges and on the button bar"
    local window_rect
    window_rect=$(grep "^WINDOW " <<<"$plan" | cut -d' ' -f2-)
    # shellcheck disable=SC2086
    set -- $window_rect
    local wl=$1 wt=$2 wr=$3 wb=$4
    rest_and_check $(((wl + wr) / 2)) $(((wt + wb) / 2)) "in the middle of the table" "${tag}_middle"
    rest_and_check $(((wl + wr) / 2)) $((wb - 3)) "at the table's bottom edge" "${tag}_bottom"
    rest_and_check $((wr - 3)) $((wb - 3)) "in the table's bottom right corner" "${tag}_corner"
    rest_and_check $(((wl + wr) / 2)) $((wb + 20)) "on the button bar" "${tag}_bar"
    rest_and_check $(((wl + wr) / 2)) $((wt + 3)) "at the table's top edge" "${tag}_top"
    park

    step "closing the window ends the program cleanly"
    stop_game
}

play_game FREECELL "${OSTREL_CORNERS_FREECELL_SEED:-11}" grow 13 freecell
play_game YUKON "${OSTREL_CORNERS_YUKON_SEED:-4711}" play 6 yukon

if [ -n "$shots" ]; then
    mkdir -p "$shots"
    for f in "$work"/*.png; do cp "$f" "$shots/corners_${size}_$(basename "$f")"; done
fi

echo "PASS"

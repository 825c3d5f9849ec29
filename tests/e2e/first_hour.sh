#!/usr/bin/env bash
# A new player's first hour on a real X display (Xvfb), played by a hand that
# clicks only where it sees something on the screen: buttons are found by
# their gold rims, the tips' boxes by their paper colour, their arrows by
# their yellow; where the dealt cards lie is read off a frame drawn headless
# by tableplace, which deals the same seed with the same code.
#
#   tips-timeout   the main menu's tips: each arrow ends on the button it
#                  shows; the second tip runs out by itself, the menu is
#                  lit again and its first button opens free play
#   tutorial-noace the main menu's tips clicked away, free play deals
#                  Klondike (seed 6: no ace free) and the hands-on tutorial
#                  runs to its last page: the stock clicked while the first
#                  page's box shows, then the help button the second page's
#                  arrow shows
#   tutorial-ace   the same with seed 1 (an ace free): the ace dragged home
#                  while the second page's box shows
#   first-drag     a player without tips deals three games one after the
#                  other and drags a card at once after each deal, no key
#                  pressed before: each first drag moves its card
#
# Screenshots: SHOT_DIR/first_hour_MODE_*_WxH.png.
#
#   first_hour.sh MODE GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE TABLEPLACE SHOT_DIR [WIDTHxHEIGHT]
set -uo pipefail

mode=${1:-}
shift

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
e2e_arguments tableplace shots size=1024x768 -- "$@"
case $mode in
tips-timeout | tutorial-noace | tutorial-ace | first-drag) ;;
*) fail "no such run: $mode" ;;
esac
e2e_begin "ostrel_e2e_first_hour_$mode"
shot_name() { echo "$shots/first_hour_${mode}_$1_${width}x${height}.png"; }
# The pointer rests in the screen's corner, on no button.
park_x=2
park_y=2

# --- what the hand sees -----------------------------------------------------------

# The buttons a picture shows at full light, "L T R B RRGGBB" a line.
buttons_in() { "$probe" buttons "$1" 0 0 "$width" "$height" 2>/dev/null; }
# Only the wide ones: no tick box, no small round button.
wide_buttons() { buttons_in "$1" | awk '$3 - $1 >= 100'; }
button_count() { buttons_in "$1" | grep -c . || true; }
# The middle of the Nth button (from 1) of a picture, top to bottom, left to right.
button_centre() {
    local l t r b
    read -r l t r b _ <<<"$(buttons_in "$1" | sed -n "${2}p")"
    [ -n "$b" ] || return 1
    echo "$(((l + r) / 2)) $(((t + b) / 2))"
}
# The box of a tutorial page, at the top or the bottom of the screen: "L T R B".
page_box() {
    local band from to l t r b
    for band in "0 190" "$((height - 190)) $height"; do
        read -r from to <<<"$band"
        read -r l t r b <<<"$("$probe" ink "$1" 0 "$from" "$width" "$to" F0E0B0 24 2>/dev/null)"
        [ -n "$b" ] && [ $((r - l)) -ge 500 ] && echo "$l $t $r $b" && return 0
    done
    return 1
}
# The end of the arrow of a tutorial page: its point farthest from the box's middle.
arrow_tip() {
    local l t r b
    read -r l t r b <<<"$(page_box "$1")" || return 1
    # Below the header, whose gold medal is no arrow.
    "$probe" arrow "$1" 0 66 "$width" "$height" $(((l + r) / 2)) $(((t + b) / 2)) 2>/dev/null
}
# Whether an arrow of the page reaches into the rectangle L T R B.
arrow_into() {
    "$probe" arrow "$1" "$2" "$3" "$4" "$5" 0 0 >/dev/null 2>&1
}
# A click in the middle of a tutorial page's box.
click_box() {
    local l t r b
    read -r l t r b <<<"$(page_box "$1")" || fail "no tutorial box in $1"
    click_at $(((l + r) / 2)) $(((t + b) / 2))
}
# The screen settled and saved as $work/NAME.png.
look() { settled_shot "$work/$1.png" "$1"; }

# --- a first player -----------------------------------------------------------------

start_screen() {
    step "the game starts on $DISPLAY"
    e2e_start_game
    wait_for 120 "$probe" drawn 3 || fail "no settled screen: $("$probe" drawn 3)"
    look start
    [ "$(button_count "$work/start.png")" = 1 ] || fail "the start screen shows no single button: $(buttons_in "$work/start.png")"
    # shellcheck disable=SC2046
    click_at $(button_centre "$work/start.png" 1)
    wait_for 60 "$probe" differs "$work/start.png" 8 || fail "the start button changed nothing"
    look dialog
}

# The dialog's buttons: the name field, [the tips box,] OK, Cancel.
new_player_dialog() {
    local with_tips=$1 list ok box
    # The first input in the dialog only lets the held-back tips go.
    xdotool key shift
    look dialog
    list=$(buttons_in "$work/dialog.png")
    [ "$(grep -c . <<<"$list")" -ge 3 ] || fail "the new-player dialog shows too few buttons: $list"
    if [ "$with_tips" = no ]; then
        # The tips box: the small square one, below the name field.
        box=$(awk '$3 - $1 < 40 { print int(($1 + $3) / 2), int(($2 + $4) / 2); exit }' <<<"$list")
        [ -n "$box" ] || fail "no tips box in the dialog: $list"
        # shellcheck disable=SC2086
        click_at $box
        wait_for 60 "$probe" differs "$work/dialog.png" 1 || true
        look dialog_untipped
    fi
    # OK: the left one of the two wide buttons of the last row.
    ok=$(awk '$3 - $1 >= 40 { rows[NR] = $0; last = $2 } END { for (i in rows) { split(rows[i], f, " "); if (f[2] == last && (best == "" || f[1] < bl)) { best = int((f[1] + f[3]) / 2) " " int((f[2] + f[4]) / 2); bl = f[1] } } print best }' <<<"$list")
    [ -n "$ok" ] || fail "no OK button in the dialog: $list"
    # shellcheck disable=SC2086
    click_at $ok
    wait_for 60 "$probe" differs "$work/dialog.png" 8 || fail "OK changed nothing"
    xdotool key shift
    look after_dialog
}

# The frame of the first tips ("how to play") is read and left with its one button.
read_rules_frames() {
    local n=0
    local button
    while [ "$(wide_buttons "$work/$1.png" | grep -c .)" = 1 ] && ! page_box "$work/$1.png" >/dev/null; do
        n=$((n + 1))
        [ $n -le 4 ] || fail "the tips frames do not end"
        cp "$work/$1.png" "$(shot_name rules$n)"
        button=$(wide_buttons "$work/$1.png" | awk '{ print int(($1 + $3) / 2), int(($2 + $4) / 2) }')
        # shellcheck disable=SC2086
        click_at $button
        wait_for 60 "$probe" differs "$work/$1.png" 8 || fail "the tips frame's button changed nothing"
        look "$1"
    done
}

# The main menu's tips: each page's arrow ends on the one button that stays
# lit, a few pixels inside its rim.
check_tip_arrow() {
    local shot=$1 what=$2 tip x y l t r b
    tip=$(arrow_tip "$shot") || fail "the $what tip shows no arrow"
    read -r x y <<<"$tip"
    [ "$(button_count "$shot")" = 1 ] || fail "the $what tip lights $(button_count "$shot") buttons"
    read -r l t r b _ <<<"$(buttons_in "$shot")"
    # Inside the rim, not on it.
    if ! { [ "$x" -ge $((l + 3)) ] && [ "$x" -lt $((r - 3)) ] && [ "$y" -ge $((t + 3)) ] && [ "$y" -lt $((b - 3)) ]; }; then
        fail "the $what tip's arrow ends at $x,$y, not on its button ($l,$t-$r,$b)"
    fi
    step "the $what tip's arrow ends at $x,$y on its button ($l,$t-$r,$b)"
}

main_menu_tips() {
    local how=$1
    step "the main menu's tips"
    look tip1
    page_box "$work/tip1.png" >/dev/null || fail "the main menu shows no tip"
    cp "$work/tip1.png" "$(shot_name tip1)"
    check_tip_arrow "$work/tip1.png" first
    click_box "$work/tip1.png"
    wait_for 60 "$probe" differs "$work/tip1.png" 4 || fail "a click on the first tip changed nothing"
    look tip2
    page_box "$work/tip2.png" >/dev/null || fail "the second tip shows no box"
    cp "$work/tip2.png" "$(shot_name tip2)"
    check_tip_arrow "$work/tip2.png" second
    if [ "$how" = clicked ]; then
        click_box "$work/tip2.png"
    else
        step "the second tip runs out by itself"
        sleep 6
    fi
    # The menu comes back lit: all its buttons at full light, no box.
    menu_lit() {
        "$probe" grab "$work/menu_now.png" && ! page_box "$work/menu_now.png" >/dev/null &&
            [ "$(button_count "$work/menu_now.png")" -ge 8 ]
    }
    wait_for 60 menu_lit || fail "after the second tip the menu stays dark ($(button_count "$work/menu_now.png") buttons lit)"
    look menu
    cp "$work/menu.png" "$(shot_name menu)"
}

# The main menu's first button opens free play; its tips are read.
open_free_play() {
    step "the menu's first button opens free play"
    # shellcheck disable=SC2046
    click_at $(button_centre "$work/menu.png" 1)
    wait_for 60 "$probe" differs "$work/menu.png" 8 || fail "the menu's first button changed nothing"
    look freeplay
    local n=0
    while page_box "$work/freeplay.png" >/dev/null; do
        n=$((n + 1))
        [ $n -le 4 ] || fail "the free-play tips do not end"
        click_box "$work/freeplay.png"
        wait_for 60 "$probe" differs "$work/freeplay.png" 4 || fail "a click on a free-play tip changed nothing"
        look freeplay
    done
}

# Free play: the seed typed into the field, then the play button: the left one of the bottom row.
deal() {
    local seed=$1 play
    # The field keeps the last game's number: it is emptied first.
    xdotool key --delay 60 End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
    xdotool type --delay 100 "$seed"
    sleep 0.3
    look freeplay_seed
    # The play button: the left one of the lowest row of wide buttons.
    play=$(wide_buttons "$work/freeplay_seed.png" | awk '
        { l[NR] = $1; t[NR] = $2; r[NR] = $3; b[NR] = $4; if ($2 > low) low = $2 }
        END { for (i = 1; i <= NR; ++i) if (t[i] >= low - 10 && (best == "" || l[i] < bl)) {
                  best = int((l[i] + r[i]) / 2) " " int((t[i] + b[i]) / 2); bl = l[i] }
              print best }')
    [ -n "$play" ] || fail "no play button on the free-play screen: $(buttons_in "$work/freeplay_seed.png")"
    # shellcheck disable=SC2086
    click_at $play
    wait_for 60 "$probe" differs "$work/freeplay_seed.png" 8 || fail "the play button changed nothing"
}

# Where tableplace sees the dealt cards: sets the variables of its lines.
probe_table() {
    local variant=$1 seed=$2
    mkdir -p "$work/probe" "$work/probe_xdg"
    table=$(cd "$work/probe" && XDG_DATA_HOME="$work/probe_xdg" "$tableplace" "$run_source/vexar.gob" "$size" \
        "$variant" "$seed" "$park_x" "$park_y" 2>"$work/tableplace.txt") ||
        fail "the table cannot be probed: $(tail -n 5 "$work/tableplace.txt")"
}
table_place() { grep "^$1 " <<<"$table" | head -n 1 | cut -d' ' -f2-; }
# dealt_as_probed FILE: the screen, grabbed into FILE, shows every colour the
# probe names where it names it, or within four pixels of it: a card may lie a
# pixel or two off the probe's, and a back's pattern and border change colour
# within a few.
dealt_as_probed() {
    local kind name x y colour dx dy found
    "$probe" grab "$1" || return 1
    while read -r kind name x y colour; do
        [ "$kind" = COLOUR ] || continue
        found=
        for dy in 0 -2 2 -4 4; do
            for dx in 0 -2 2 -4 4; do
                "$probe" png "$1" $((x + dx)) $((y + dy)) "$colour" 40 >/dev/null && found=1 && break 2
            done
        done
        [ -n "$found" ] || return 1
    done <<<"$table"
}
near_point() { # X Y CX CY R: the point lies within R of the centre.
    [ $(($1 - $3)) -le "$5" ] && [ $(($3 - $1)) -le "$5" ] && [ $(($2 - $4)) -le "$5" ] && [ $(($4 - $2)) -le "$5" ]
}

# --- the runs -------------------------------------------------------------------------

if [ "$mode" = first-drag ]; then
    start_screen
    new_player_dialog no
    look menu
    [ "$(button_count "$work/menu.png")" -ge 8 ] || fail "the main menu is not lit: $(buttons_in "$work/menu.png")"
    games=("KLONDIKE_1 4711" "KLONDIKE_1 12" "KLONDIKE_1 321")
    n=0
    for game in "${games[@]}"; do
        n=$((n + 1))
        read -r variant seed <<<"$game"
        probe_table "$variant" "$seed"
        read -r fx fy tx ty <<<"$(table_place FROM) $(table_place TO)"
        [ -n "$ty" ] || fail "the probe names no move for seed $seed"
        if [ $n = 1 ]; then
            open_free_play
        fi
        step "game $n: seed $seed, the first drag right after the deal"
        deal "$seed"
        # The cards fly in; the hand waits for the table to stand as the probe
        # drew it (a settled look alone may catch the deal between two
        # cards), presses no key.
        wait_for 60 dealt_as_probed "$work/dealt$n.png" ||
            fail "game $n: the dealt table does not stand as the probe drew it"
        drag "$fx" "$fy" "$tx" "$ty"
        wait_for 30 "$probe" changed "$work/dealt$n.png" $((fx - 20)) $((fy - 20)) $((fx + 20)) $((fy + 20)) 40 ||
            fail "game $n: the first drag after the deal left its card"
        wait_for 30 "$probe" changed "$work/dealt$n.png" $((tx - 20)) $((ty - 20)) $((tx + 20)) $((ty + 20)) 40 ||
            fail "game $n: the first drag after the deal brought no card to its place"
        look "moved$n"
        cp "$work/moved$n.png" "$(shot_name moved$n)"
        # Back to free play for the next one: Escape pauses, the pause menu's last button ends the game.
        xdotool key Escape
        wait_for 60 "$probe" differs "$work/moved$n.png" 8 || fail "Escape did not pause the game"
        look "pause$n"
        count=$(button_count "$work/pause$n.png")
        [ "$count" -ge 4 ] || fail "the pause menu shows $count buttons"
        # shellcheck disable=SC2046
        click_at $(button_centre "$work/pause$n.png" "$count")
        wait_for 60 "$probe" differs "$work/pause$n.png" 8 || fail "the pause menu's last button changed nothing"
        look freeplay
    done
    stop_game
    echo "PASS"
    exit 0
fi

start_screen
new_player_dialog yes
read_rules_frames after_dialog
cp "$work/after_dialog.png" "$work/tip_start.png"
if [ "$mode" = tips-timeout ]; then
    main_menu_tips timed-out
    open_free_play
    stop_game
    echo "PASS"
    exit 0
fi
main_menu_tips clicked
open_free_play

case $mode in
tutorial-noace) seed=6 ;;
tutorial-ace) seed=1 ;;
esac
probe_table KLONDIKE_1 "$seed"
read -r sx sy <<<"$(table_place STOCK)"
read -r wx wy <<<"$(table_place WASTE)"
read -r hx hy <<<"$(table_place HOME)"
aces=$(grep -c "^ACE " <<<"$table" || true)
[ "$(table_place NEXTACE)" = 0 ] || fail "seed $seed turns an ace from the stock"
if [ "$mode" = tutorial-noace ]; then
    [ "$aces" = 0 ] || fail "seed $seed deals a free ace"
else
    [ "$aces" -ge 1 ] || fail "seed $seed deals no free ace"
    read -r ax ay <<<"$(table_place ACE)"
fi

step "free play deals Klondike, seed $seed"
deal "$seed"
look dealt
# The table's own tips come first, in the same box; they are clicked through
# until the hands-on tutorial's first page points at the stock.
on_stock() {
    local tip x y
    tip=$(arrow_tip "$1") || return 1
    read -r x y <<<"$tip"
    near_point "$x" "$y" "$sx" "$sy" 60
}
n=0
until on_stock "$work/dealt.png"; do
    n=$((n + 1))
    [ $n -le 8 ] || fail "no page of the tutorial points at the stock"
    page_box "$work/dealt.png" >/dev/null || {
        sleep 1
        look dealt
        continue
    }
    click_box "$work/dealt.png"
    wait_for 60 "$probe" differs "$work/dealt.png" 4 || true
    look dealt
done
cp "$work/dealt.png" "$(shot_name page1)"

step "the stock, clicked while the first page's box shows, turns a card and the second page follows"
click_at "$sx" "$sy"
wait_for 30 "$probe" changed "$work/dealt.png" $((wx - 20)) $((wy - 20)) $((wx + 20)) $((wy + 20)) 40 ||
    fail "the click on the stock turned no card"
page2() { "$probe" grab "$work/now.png" && page_box "$work/now.png" >/dev/null && ! on_stock "$work/now.png"; }
wait_for 60 page2 || fail "the second page shows no box"
look page2
cp "$work/page2.png" "$(shot_name page2)"
read -r bl bt br bb <<<"$(page_box "$work/page2.png")"

if [ "$mode" = tutorial-noace ]; then
    step "no ace is free: the arrow shows the help button"
    read -r hx2 hy2 <<<"$(arrow_tip "$work/page2.png")" || fail "the second page shows no arrow"
    # The box is read and closed; the button at the arrow's end is clicked.
    click_box "$work/page2.png"
    wait_for 60 "$probe" differs "$work/page2.png" 8 || fail "a click on the second page's box changed nothing"
    look page2_read
    help=$(buttons_in "$work/page2_read.png" |
        awk -v x="$hx2" -v y="$hy2" '$1 - 14 <= x && x <= $3 + 14 && $2 - 14 <= y && y <= $4 + 14 { print int(($1 + $3) / 2), int(($2 + $4) / 2); exit }')
    [ -n "$help" ] || fail "the arrow ends at $hx2,$hy2, on no button: $(buttons_in "$work/page2_read.png")"
    step "the help button at $help"
    # shellcheck disable=SC2086
    click_at $help
else
    step "an ace is free: an arrow shows it, and it is dragged home while the box shows"
    arrow_into "$work/page2.png" $((ax - 50)) $((ay - 70)) $((ax + 50)) $((ay + 70)) || fail "no arrow shows the ace at $ax,$ay"
    drag "$ax" "$ay" "$hx" "$hy"
    wait_for 30 "$probe" changed "$work/page2.png" $((hx - 20)) $((hy - 20)) $((hx + 20)) $((hy + 20)) 40 ||
        fail "the ace did not go home"
fi

step "the last page follows"
# Its box shows other words than the second page's.
last_page() {
    "$probe" grab "$work/now.png" && page_box "$work/now.png" >/dev/null &&
        "$probe" changed "$work/page2.png" $((bl + 20)) $((bt + 20)) $((br - 20)) $((bb - 20)) 30
}
wait_for 60 last_page || fail "the last page (\"Gut gemacht!\") does not show"
look page3
cp "$work/page3.png" "$(shot_name page3)"
"$probe" dark "$work/page3.png" $((bl + 20)) $((bt + 10)) $((br - 20)) $((bb - 10)) 100 40 >/dev/null ||
    fail "the last page's box shows no words"
click_box "$work/page3.png"
wait_for 60 "$probe" differs "$work/page3.png" 4 || fail "a click on the last page's box changed nothing"
look free
page_box "$work/free.png" >/dev/null && fail "a box still shows after the last page"

stop_game
echo "PASS"

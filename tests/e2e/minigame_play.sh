#!/usr/bin/env bash
# A campaign player meets a mini-game after a won level, on a real X display
# (Xvfb), and plays it to its end with real clicks and drags:
#   window  the third level's game (MINIGAME_13): the right path (a wrong
#           path first, then the right one) or the differences (a click
#           beside them, then all five)
#   tiles   the fifth level's game (MINIGAME_21): the rotating tiles, each
#           piece clicked round until it stands upright
#   jigsaw  the sixth level's game (MINIGAME_22): the jigsaw, each piece
#           dragged onto its place with the button held
# A new player opens the campaign (the opening scene skipped) and the
# program is closed; the profile is given the won level, as playing it would.
# Back in the game the campaign opens, the level's scene is skipped and the
# mini-game starts behind its help. The game draws one of the slot's
# alternatives per start; which one is read off the screen (its pictures
# compared with the generated art), and when it is another kind the program
# is closed and started again from the same profile. Where the pieces lie
# is read off the screen too (minigamelook). The win is checked on the
# screen (the solved picture), then the map returns and the profile holds
# the mini-game's reward. Screenshots: SHOT_DIR/minigame_<kind>_play.png,
# minigame_<kind>_solved.png, minigame_<kind>_map.png.
#
#   minigame_play.sh KIND GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE MINIGAMELOOK GENDATA_DIR SHOT_DIR
set -uo pipefail

kind=${1:-}
shift

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
size=1024x768
e2e_arguments look gendata shots -- "$@"
e2e_begin "ostrel_e2e_minigame_$kind"

case $kind in
window) unlock=K0_L2_GESCHAFFT number=13 ;;
tiles) unlock=K1_L0_GESCHAFFT number=21 ;;
jigsaw) unlock=K1_L1_GESCHAFFT number=22 ;;
*) fail "no such run: $kind" ;;
esac

names="SM_Weiter NP_ProfilName_LABEL NP_OKButton T_HELP_CHECKBOX_1_BUTTON T_Weiter HM_Kampagne T_END_STORY_CLICK"
# shellcheck disable=SC2086
e2e_places $names

# The mini-games' windows are placed from the screen's middle.
cx=$((width / 2))
cy=$((height / 2))

# A click that must change the screen somewhere in the rectangle around it.
click_seen() {
    local x=$1 y=$2 r=$3 what=$4 before="$work/before_click.png"
    "$probe" grab "$before" || fail "the screen cannot be read"
    xdotool mousemove "$x" "$y" click 1
    park
    wait_for 60 "$probe" changed "$before" $((x - r)) $((y - r)) $((x + r)) $((y + r)) ||
        fail "clicking $what at $x,$y changed nothing there"
}

picture() {
    local file="$gendata/$1"
    [ -f "$file" ] || fail "no generated picture $file"
    echo "$file"
}

# How far the game's screen is from a picture stretched over a rectangle (0 .. 255).
distance_to() {
    "$look" compare "$1" "$(picture "$2")" "$3" "$4" "$5" "$6" || echo 255
}

# --- the kinds ------------------------------------------------------------------

# The right path: the map fills a work area of 760 x 440; a tick box stands
# at the foot of each of the three paths.
path_left=$((cx - 380))
path_top=$((cy + 10 - 220))
path_box_y=$((path_top + 396))
path_ok_y=$((cy + 330))
is_path() { [ "$(distance_to "$1" Games/Pfad/karte.png "$path_left" "$path_top" $((path_left + 760)) $((path_top + 440)))" -le 24 ]; }

play_path() {
    step "a wrong path is ticked and confirmed: the game goes on"
    click_seen $((path_left + 150)) "$path_box_y" 20 "the left path's tick box"
    settled_shot "$work/path_wrong_ticked.png"
    xdotool mousemove "$cx" "$path_ok_y" click 1
    park
    # The wrong answer shows: a red frame round the ticked box for two
    # seconds; then the game goes on with the left path still ticked.
    local ticked
    ticked=$(png_colour "$work/path_wrong_ticked.png" $((path_left + 150)) "$path_box_y")
    wait_for 10 "$probe" changed "$work/path_wrong_ticked.png" $((path_left + 114)) $((path_box_y - 36)) \
        $((path_left + 186)) $((path_box_y + 36)) 40 || fail "a wrong path gives no sign"
    "$probe" grab "$shots/minigame_window_wrong.png" || fail "the screen cannot be read"
    wait_for 20 "$probe" screen $((path_left + 150)) "$path_box_y" "$ticked" 8 || fail "the sign of the wrong path stays"
    settled_shot "$work/path_wrong.png"
    is_path "$work/path_wrong.png" || fail "a wrong path ended the game"
    "$probe" png "$work/path_wrong.png" $((path_left + 150)) "$path_box_y" \
        "$(png_colour "$work/path_wrong_ticked.png" $((path_left + 150)) "$path_box_y")" 8 >/dev/null ||
        fail "the left path's tick box changed after OK"
    cp "$work/path_wrong.png" "$shots/minigame_window_play.png"
    step "the right path is ticked (the left one's tick goes) and confirmed"
    click_seen $((path_left + 380)) "$path_box_y" 20 "the middle path's tick box"
    settled_shot "$shots/minigame_window_solved.png"
    "$probe" changed "$work/path_wrong.png" $((path_left + 130)) $((path_box_y - 20)) \
        $((path_left + 170)) $((path_box_y + 20)) >/dev/null || fail "the left path's tick stayed"
    xdotool mousemove "$cx" "$path_ok_y" click 1
    park
}

# The differences: the farm twice side by side on a field of 1000 x 400; the
# changed details lie on the right-hand picture (field pixels, x y w h).
diff_left=$((cx - 500))
diff_top=$((cy + 10 - 200))
differences=("900 20 80 80" "630 40 60 40" "660 320 40 60" "885 240 45 45" "610 150 34 34")
is_differences() { [ "$(distance_to "$1" Games/Unterschiede/bilder.png "$diff_left" "$diff_top" $((diff_left + 1000)) $((diff_top + 400)))" -le 24 ]; }

play_differences() {
    local d x y w h i=0
    step "a click beside the differences marks nothing"
    settled_shot "$work/diff_before_miss.png"
    xdotool mousemove $((diff_left + 540)) $((diff_top + 380)) click 1
    park
    settled_shot "$work/diff_miss.png"
    for d in "${differences[@]}"; do
        read -r x y w h <<<"$d"
        "$probe" changed "$work/diff_before_miss.png" $((diff_left + x)) $((diff_top + y)) \
            $((diff_left + x + w)) $((diff_top + y + h)) >/dev/null && fail "a miss marked a difference"
    done
    for d in "${differences[@]}"; do
        read -r x y w h <<<"$d"
        i=$((i + 1))
        step "difference $i is clicked"
        click_seen $((diff_left + x + w / 2)) $((diff_top + y + h / 2)) $((w / 2 + 10)) "difference $i"
        [ "$i" = 3 ] && settled_shot "$shots/minigame_window_play.png"
        [ "$i" = 5 ] && "$probe" grab "$shots/minigame_window_solved.png"
    done
}

# The rotating tiles: the windmill in 4 x 3 square pieces on a 640 x 480 field.
tiles_left=$((cx - 320))
tiles_top=$((cy - 10 - 240))
tiles_turns() {
    "$look" turns "$1" "$(picture Games/Drehbild/windmuehle.png)" "$tiles_left" "$tiles_top" \
        $((tiles_left + 640)) $((tiles_top + 480)) 4 3
}
is_tiles() {
    local worst
    worst=$(tiles_turns "$1" | awk 'BEGIN { m = 0 } { if ($4 > m) m = $4 } END { print m }')
    [ -n "$worst" ] && [ "$worst" -le 30 ]
}

# Whether the screen shows the pieces all upright, "turning" while one still
# turns, or "gone" when the game has given way.
tiles_state() {
    tiles_turns "$1" | awk '$4 <= 30 { seen++; if ($3 == 0) up++ }
        END { if (up == NR && NR > 0) print "upright"; else if (seen >= NR - 2) print "turning"; else print "gone" }'
}

# Watches the last turn end on the solved picture; false when the game gave
# way first (the run then goes on without that screenshot).
solved_tiles_shot() {
    local shot="$work/tiles_solved.png" state deadline=$((SECONDS + 60))
    while [ $SECONDS -lt $deadline ]; do
        "$probe" grab "$shot" || fail "the screen cannot be read"
        state=$(tiles_state "$shot")
        if [ "$state" = upright ]; then
            cp "$shot" "$shots/minigame_tiles_solved.png"
            step "every piece stands upright"
            return 0
        fi
        [ "$state" = gone ] && return 1
        sleep 0.1
    done
    fail "the last piece does not come to rest"
}

play_tiles() {
    local shot="$work/tiles.png" plan x y k n turned=0 round left
    for round in 1 2 3; do
        settled_shot "$shot"
        [ "$round" = 1 ] && cp "$shot" "$shots/minigame_tiles_play.png"
        case $(tiles_state "$shot") in
        upright)
            [ "$round" = 1 ] && fail "the pieces start upright"
            cp "$shot" "$shots/minigame_tiles_solved.png"
            return 0
            ;;
        gone)
            [ "$round" = 1 ] && fail "the pieces cannot be read"
            # Solved: the game has already given way.
            return 0
            ;;
        esac
        [ "$round" = 3 ] && fail "pieces still stand turned after two rounds: $(tiles_turns "$shot")"
        plan=$(tiles_turns "$shot") || fail "the pieces cannot be read"
        left=$(awk '$3 != 0 { n += 4 - $3 } END { print n + 0 }' <<<"$plan")
        while read -r x y k _; do
            [ "$k" = 0 ] && continue
            # A left click turns a piece a quarter clockwise.
            for ((n = k; n < 4; ++n)); do
                click_seen "$x" "$y" 60 "the piece at $x,$y"
                turned=$((turned + 1))
                left=$((left - 1))
                [ "$left" = 0 ] && solved_tiles_shot && return 0
                # The turn is animated; the next click waits for it to end.
                wait_for 60 "$probe" drawn 3 || fail "the piece at $x,$y does not come to rest"
            done
        done <<<"$plan"
        step "$turned clicks turned the pieces"
    done
}

# The jigsaw: a 480 x 360 picture shown on a 640 x 480 field; its twelve
# pieces (picture 168 pixels square, their places at the data's corners)
# and a night-sky piece that belongs nowhere lie scattered over the field.
jig_left=$((cx - 320))
jig_top=$((cy - 10 - 240))
jig_scale=1.3333333
# The pieces lie on one sheet, row by row in cells of 172 texels, the night
# piece after them.
jig_sheet=$(picture Games/Puzzle/teile.png)
jig_cell() { echo "$jig_sheet@$(($1 % 4 * 172)),$(($1 / 4 * 172)),168,168"; }
jig_pieces=()
for j in 0 1 2; do
    for i in 0 1 2 3; do
        jig_pieces+=("${i}_${j}=$(jig_cell $((j * 4 + i)))")
    done
done
jig_pieces+=("nacht=$(jig_cell 12)")
jig_target() {
    local i=${1%_*} j=${1#*_}
    echo "$((jig_left + (120 * i - 24) * 4 / 3)) $((jig_top + (120 * j - 24) * 4 / 3))"
}
jig_read() { "$look" pieces "$1" "$jig_scale" "${jig_pieces[@]}"; }
# A piece on top is seen as it is painted: its distance (tenths of a level) is small.
is_jigsaw() { jig_read "$1" >"$work/jig_first.txt" && awk '$4 <= 40 { found = 1 } END { exit !found }' "$work/jig_first.txt"; }

jig_near() { [ $(($1 - $3)) -ge -2 ] && [ $(($1 - $3)) -le 2 ] && [ $(($2 - $4)) -ge -2 ] && [ $(($2 - $4)) -le 2 ]; }

play_jigsaw() {
    local placed=" " retaken=" " shot="$work/jig.png" round name left top dist px py tx ty best count
    cp "$work/game.png" "$shots/minigame_jigsaw_play.png"
    for round in $(seq 1 60); do
        settled_shot "$shot"
        jig_read "$shot" >"$work/jig.txt" || fail "the pieces cannot be read"
        # A drag the game did not take (a loaded machine may miss the press)
        # leaves its piece where it was: that piece is taken again.
        while read -r name left top dist _ _ _; do
            [[ $placed != *" $name "* ]] && continue
            # The night-sky piece goes into the screen's corner.
            if [ "$name" = nacht ]; then tx=0 ty=0; else read -r tx ty <<<"$(jig_target "$name")"; fi
            if [ "$dist" -le 40 ] && ! jig_near "$left" "$top" "$tx" "$ty"; then
                step "piece $name lies at $left,$top, not on its place; it is taken again"
                placed=${placed/ $name / }
                retaken="$retaken$name "
                [ "$(tr ' ' '\n' <<<"$retaken" | grep -cx "$name")" -le 3 ] ||
                    fail "piece $name was dragged four times and never moved from $left,$top"
            fi
        done <"$work/jig.txt"
        count=$(tr ' ' '\n' <<<"$placed" | grep -c _)
        if [ "$count" = 12 ]; then
            # Every piece was dropped on its place: the game is solved, or a
            # piece that did not take its place is looked for again.
            if ! awk '$4 <= 40 { found = 1 } END { exit !found }' "$work/jig.txt"; then
                return 0
            fi
            # No piece is seen off its place: the solved picture is about to
            # give way (or a piece lies hidden); the screen is read again.
            [ "$count" = 12 ] && continue
        fi
        # The piece seen best lies on top of the others.
        best=$(awk -v placed="$placed" 'index(placed, " " $1 " ") == 0' "$work/jig.txt" | sort -k4,4n | head -n 1)
        read -r name left top dist _ px py <<<"$best"
        [ "${dist:-999}" -le 40 ] || fail "no loose piece lies uncovered: $(tr '\n' ';' <"$work/jig.txt")"
        if [ "$name" = nacht ]; then
            step "the night-sky piece lies on top; it is dragged into the corner"
            drag "$px" "$py" $((px - left)) $((py - top)) 10
            placed="$placed$name "
            continue
        fi
        read -r tx ty <<<"$(jig_target "$name")"
        step "piece $name is dragged from $left,$top onto its place at $tx,$ty"
        drag "$px" "$py" $((px + tx - left)) $((py + ty - top)) 10
        placed="$placed$name "
        count=$(tr ' ' '\n' <<<"$placed" | grep -c _)
        [ "$count" = 6 ] && "$probe" grab "$shots/minigame_jigsaw_half.png"
        # The last piece slides into its place and the whole picture fades
        # in for a moment before the game gives way.
        [ "$count" = 12 ] && "$probe" grab "$shots/minigame_jigsaw_solved.png"
    done
    fail "the jigsaw was not finished in 60 drags"
}

# --- the run ----------------------------------------------------------------------

which_kind() {
    case $kind in
    window)
        if is_path "$1"; then echo path; elif is_differences "$1"; then echo differences; else echo other; fi
        ;;
    tiles) if is_tiles "$1"; then echo tiles; else echo other; fi ;;
    jigsaw) if is_jigsaw "$1"; then echo jigsaw; else echo other; fi ;;
    esac
}

meet_campaign_minigame "$unlock" "$number" which_kind

"play_$got"

step "the solved game gives way to the map"
map="$shots/minigame_${kind}_map.png"
# The mini-game's screen is gone from FILE (the solved picture stays a while
# before the map comes).
kind_gone() {
    case $got in
    path) ! "$probe" same "$shots/minigame_window_solved.png" 16 >/dev/null ;;
    differences) ! is_differences "$1" ;;
    tiles) ! is_tiles "$1" ;;
    jigsaw) ! is_jigsaw "$1" ;;
    esac
}
screen_left_kind() { "$probe" grab "$map" && kind_gone "$map"; }
wait_for 60 "$probe" differs "$work/game.png" 40 || fail "the mini-game's screen stays"
wait_for 90 screen_left_kind || fail "the $got stays on the screen"
settled_shot "$map"
kind_gone "$map" || fail "the $got came back on the screen"
grep -q "There is no mini-game" "$log" && fail "the mini-game was not found"
stop_game

step "the profile holds the reward"
profile_has "MINIGAME_${number}_FINISHED" || fail "the profile has no MINIGAME_${number}_FINISHED"

echo "PASS"

#!/usr/bin/env bash
# The best scores and the card sets as a player meets them, on a real X
# display (Xvfb) with real clicks and keys (xdotool):
#  - a returning player ticks the "colourful" card set on the options screen
#    and the game is killed a moment later: the next start finds the set;
#  - the best list of the free-play screen's game is opened from its button,
#    an entry is clicked and its deal played again: the table is the one a
#    deal of the entry's seed typed into the seed field shows;
#  - the "large" card set is ticked and the same seed dealt: other cards.
# Screenshots in SHOT_DIR/records_<size>_*.png.
#
#   records_and_cards.sh GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE SHOT_DIR [WIDTHxHEIGHT]
set -uo pipefail

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
e2e_arguments shots size=1024x768 -- "$@"
e2e_begin ostrel_e2e_records
mkdir -p "$user_dir"

names="SM_Weiter HM_Optionen HM_FreiesSpiel O_Back O_CARDSETSET1_BUTTON O_CARDSETSET2_BUTTON FG_HIGHSCORES
       FG_StartButton FG_BACK STG_HIGHSCORE_SCROLL STG_BACK HSE_SPIELEN I_Menue P_ENDE"
# shellcheck disable=SC2086
e2e_places $names
shot() { cp "$1" "$shots/records_${size}_$2.png"; }

# A returning player without tips, and one best score of the first free
# game (Klondike, one card at a time) with the seed 4711.
{
    printf '\xff\xfe'
    iconv -f UTF-8 -t UTF-16LE <<'EOF'
<PROFILE ACTIVE_PROFIL="Erika">
	<PROFIL NAME="Erika" POINTS="100">
		<TUTORIAL SHOW="0"/>
	</PROFIL>
	<HIGHSCORES>
		<VARIANT_HIGHSCORES CAT_NAME="FREIESSPIEL" GAME_NAME="KLONDIKE" VAR_NAME="KLONDIKE_1">
			<HIGHSCORE NAME="Erika" GAME_NAME="4711" SCORE="2500" DATE="14 5 3 11 2014"/>
		</VARIANT_HIGHSCORES>
	</HIGHSCORES>
</PROFILE>
EOF
} >"$user_dir/profile.prf"

config_text() { iconv -f UTF-16 -t UTF-8 "$user_dir/config.cfg" 2>/dev/null; }

step "$size: the colourful card set ticked, then the game killed"
start_game
settled_grab start
click_window SM_Weiter "$work/start.png"
settled_grab main
click_window HM_Optionen "$work/main.png"
settled_grab options
shot "$work/options.png" options
# shellcheck disable=SC2046
click_at $(place_of O_CARDSETSET1_BUTTON)
has_modern() { config_text | grep -q 'ACTUAL_CARDSET_SET="MODERN"'; }
# Written within a moment of the change, with no close to write it.
wait_for 20 has_modern || fail "the card set chosen was not written: $(config_text | grep SOLITAIRE)"
kill -KILL "$game_pid"
wait "$game_pid" 2>/dev/null
game_pid=""
config_text | grep -q '</OstrelParams>' || fail "the configuration written before the kill is not whole"
# The cards lie as dealt: no untidiness, so two deals of one seed look alike.
{
    printf '\xff\xfe'
    config_text | sed 's/STYLE_PARAM="[^"]*"/STYLE_PARAM="0"/' | iconv -f UTF-8 -t UTF-16LE
} >"$work/config.cfg" && mv "$work/config.cfg" "$user_dir/config.cfg"

step "$size: the next start deals the colourful set; the best list opened from the free-play screen"
start_game
settled_grab start2
click_window SM_Weiter "$work/start2.png"
settled_grab main2
click_window HM_FreiesSpiel "$work/main2.png"
settled_grab freeplay
shot "$work/freeplay.png" freeplay
click_window FG_HIGHSCORES "$work/freeplay.png"
settled_grab highscores
shot "$work/highscores.png" highscores
read -r cx cy left top right bottom <<<"$(rect_of STG_HIGHSCORE_SCROLL)"
# The entry's line holds the player's name: ink on the list's first line.
"$probe" busy "$work/highscores.png" $((left + 8)) "$top" $((right - 40)) $((top + 64)) 12 >/dev/null ||
    fail "the best list shows no entry"
click_at $((left + 200)) $((top + 32))
wait_for 60 "$probe" differs "$work/highscores.png" 8 || fail "a click on the entry opened nothing"
settled_grab entry
shot "$work/entry.png" entry
click_window HSE_SPIELEN "$work/entry.png"
sleep 2
# The game's short rules may stand over the table until a click on the cloth.
bare_table() {
    click_at $((width / 2)) $((height * 4 / 5))
    sleep 1
    settled_grab "$1"
}
bare_table replay
shot "$work/replay.png" replay_colourful

# The table below the header and above the button bar.
table="0 $((height / 8)) $width $((height - 70))"

step "$size: the same seed typed into the free-play screen deals the same table"
click_window I_Menue "$work/replay.png"
settled_grab pause
click_window P_ENDE "$work/pause.png"
settled_grab freeplay2
xdotool key --delay 60 BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
xdotool type --delay 120 4711
sleep 0.5
settled_grab typed
click_window FG_StartButton "$work/typed.png"
sleep 2
bare_table typed_deal
# shellcheck disable=SC2086
if "$probe" changed "$work/replay.png" $table 400 >/dev/null; then
    shot "$work/typed_deal.png" typed_deal
    fail "the entry's replay and the typed seed 4711 dealt different tables"
fi

step "$size: the large card set: the same seed, other cards"
click_window I_Menue "$work/typed_deal.png"
settled_grab pause2
click_window P_ENDE "$work/pause2.png"
settled_grab freeplay3
click_window FG_BACK "$work/freeplay3.png"
settled_grab main3
click_window HM_Optionen "$work/main3.png"
settled_grab options2
# shellcheck disable=SC2046
click_at $(place_of O_CARDSETSET2_BUTTON)
has_large() { config_text | grep -q 'ACTUAL_CARDSET_SET="GROSS"'; }
wait_for 20 has_large || fail "the large card set was not written: $(config_text | grep SOLITAIRE)"
settled_grab options_large
shot "$work/options_large.png" options_large
click_window O_Back "$work/options_large.png"
settled_grab main4
click_window HM_FreiesSpiel "$work/main4.png"
settled_grab freeplay4
click_window FG_StartButton "$work/freeplay4.png"
sleep 2
bare_table large_deal
shot "$work/large_deal.png" large_deal
# shellcheck disable=SC2086
"$probe" changed "$work/replay.png" $table 2000 >/dev/null ||
    fail "the large card set dealt the same cards as the colourful one"

stop_game
echo "PASS"

#!/usr/bin/env bash
# The screens at two screen sizes on a real X display (Xvfb) with real clicks
# (xdotool): the main menu, the options, the free-play list, a dealt game and
# its pause menu, at 1024 x 768 and at 1920 x 1080. A button's caption stands
# inside its button at both sizes, and its letters are taller at the larger
# size by the ratio of the screen's lines (1080 / 768), measured in pixels.
# Each screen is saved as a picture (SHOT_DIR/scale_<size>_<name>.png).
#
#   screen_scale.sh GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE SHOT_DIR
set -uo pipefail

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
e2e_arguments shots -- "$@"
e2e_begin ostrel_e2e_scale

names="SM_Weiter NP_ProfilName_LABEL NP_HELP_CHECKBOX_3 NP_OKButton HM_FreiesSpiel HM_Optionen O_Back
       FG_StartButton I_Menue P_WEITER"

declare -A height
for screen_size in 1024x768 1920x1080; do
    step "$screen_size: the screens"
    e2e_start_xvfb "$screen_size"
    [ "$(xdotool getdisplaygeometry)" = "${screen_size/x/ }" ] || fail "the display is not $screen_size"
    size=$screen_size
    # shellcheck disable=SC2086
    e2e_places $names
    shot() { "$probe" grab "$shots/scale_${screen_size}_$1.png" || fail "the screen cannot be read"; }
    rm -rf "$xdg"
    mkdir -p "$xdg"
    start_game
    settled_grab start
    cp "$work/start.png" "$shots/scale_${screen_size}_start.png"
    new_player_without_tips
    cp "$work/unchecked.png" "$shots/scale_${screen_size}_name.png"
    cp "$work/main.png" "$shots/scale_${screen_size}_main.png"
    main="$shots/scale_${screen_size}_main.png"
    check_caption "$main" HM_Optionen
    check_caption "$main" HM_FreiesSpiel
    height[$screen_size,main]=$caption_rows

    click_window HM_Optionen "$main"
    shot options
    check_caption "$shots/scale_${screen_size}_options.png" O_Back
    height[$screen_size,options]=$caption_rows
    click_window O_Back "$shots/scale_${screen_size}_options.png"
    # Leaving full screen alone asks nothing: the main menu again.
    wait_for 30 "$probe" same "$main" 12 || fail "the options did not lead back to the main menu"

    click_window HM_FreiesSpiel "$main"
    shot freeplay
    check_caption "$shots/scale_${screen_size}_freeplay.png" FG_StartButton
    height[$screen_size,freeplay]=$caption_rows
    click_window FG_StartButton "$shots/scale_${screen_size}_freeplay.png"
    sleep 3
    settled "the dealt table"
    shot dealt
    click_window I_Menue "$shots/scale_${screen_size}_dealt.png"
    shot pause
    check_caption "$shots/scale_${screen_size}_pause.png" P_WEITER
    height[$screen_size,pause]=$caption_rows
    click_window P_WEITER "$shots/scale_${screen_size}_pause.png"
    wait_for 30 "$probe" same "$shots/scale_${screen_size}_dealt.png" 12 || fail "\"Weiterspielen\" did not lead back to the table"
    stop_game
    kill -TERM "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
done

step "the captions grow with the screen's lines"
for screen in main options freeplay pause; do
    small=${height[1024x768,$screen]}
    large=${height[1920x1080,$screen]}
    echo "$screen: $small pixels at 768 lines, $large at 1080"
    # 1080 / 768 = 1.406; the fonts' pixel heights round down (24 to 33: 1.375)
    # and the letters' own rows round again: 1.3 to 1.5.
    [ $((large * 10)) -ge $((small * 13)) ] && [ $((large * 10)) -le $((small * 15)) ] ||
        fail "the $screen caption is $small pixels high at 768 lines and $large at 1080: not in proportion"
done
echo "PASS"

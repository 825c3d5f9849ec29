#!/usr/bin/env bash
# The README as a newcomer uses it: short, every file it links and every path
# or command it names present in the tree (build outputs aside), and the same
# for the pages of docs/ it links to.
#
#   readme_check.sh REPOSITORY
set -uo pipefail
cd "$1" || exit 2
failed=0
miss() { echo "FAIL: $1"; failed=1; }

lines=$(wc -l <README.md)
[ "$lines" -lt 150 ] || miss "README.md has $lines lines (under 150 wanted)"

for page in README.md docs/*.md; do
    dir=$(dirname "$page")
    # Links: [text](target), relative targets only.
    while read -r target; do
        [ -n "$target" ] || continue
        case $target in http*|\#*) continue ;; esac
        [ -e "$dir/${target%%#*}" ] || miss "$page links $target, which is not there"
    done < <(grep -o '](\([^)]*\))' "$page" | sed 's/^](\(.*\))$/\1/')
    # Paths in backticks below the tree's own folders; build outputs and
    # placeholders (<...>, NAME) are not in a clean clone.
    while read -r path; do
        path=${path%%[ ]*}
        case $path in *'<'*|*'*'*|*'$'*) continue ;; esac
        [ -e "$path" ] || [ -e "${path%/}" ] || miss "$page names $path, which is not there"
    done < <(grep -o '`\(tools\|bench\|tests\|fuzz\|docs\|data\|platform\|core\|engine\|graphics2d\|gui\|cards\|progress\|minigames\|render3d\|world\|game\|app\)/[^`]*`' "$page" | tr -d '`')
    # Commands in code blocks: `bash SCRIPT` must name a script of the tree.
    while read -r script; do
        [ -f "$script" ] || miss "$page runs $script, which is not there"
    done < <(grep -o 'bash [^ `]*\.sh' "$page" | cut -d' ' -f2)
done

# The screenshot is the game's own PNG.
head -c 8 docs/screenshot.png 2>/dev/null | od -An -tx1 | grep -q '89 50 4e 47' ||
    miss "docs/screenshot.png is not a PNG (make it with tools/readme-shot.sh)"

if [ "$failed" = 0 ]; then echo "README and docs: every link, path and command is there"; fi
exit "$failed"

#!/usr/bin/env bash
# shellcheck disable=SC2034  # the button glyph arrays are read through a name reference
# Draws every picture of the program with ImageMagick: icons, the wizard,
# instruction and tour pictures, menu pictures and the title-button skins.
#
#   make-pictures.sh OUT_DIR
#
# Flat colours and simple shapes, drawn four times larger and scaled down so
# that every edge is smooth. Deterministic: the same script gives the same
# files (no dates in them).
#
# The pictures drawn at a fixed size (title buttons, frame pieces, menu,
# tool bar, popup, band and context-menu pictures) come at 150 % and 200 %
# too, for displays of more dots per inch: NAME_150.EXT and NAME_200.EXT
# beside NAME.EXT.
set -euo pipefail

out=${1:?usage: make-pictures.sh OUT_DIR}
mkdir -p "$out/buttons"
# Debian's ImageMagick; another convert earlier in PATH may not draw.
im=/usr/bin/convert
[ -x "$im" ] || { echo "make-pictures: $im not found (install imagemagick)" >&2; exit 1; }
font=DejaVu-Sans
bold=DejaVu-Sans-Bold

# Palette.
navy='#173f73'
blue='#1f5fa8'
sky='#4a90d9'
pale='#e8f1fb'
amber='#f2a900'
grey='#8a96a3'
light='#d5dde6'

# Both take convert's arguments with the output file last.
jpg() { "$im" "${@:1:$#-1}" -strip -quality 92 -sampling-factor 1x1 "${@: -1}"; }
png() { "$im" "${@:1:$#-1}" -strip -define png:exclude-chunks=date,time "${@: -1}"; }

# The glyph: a lens with a handle and an amber quill tip inside, on a blue
# rounded square. $1 size in pixels, $2 output.
glyph() {
  local s=$1 o=$2 big=$(( $1 * 4 ))
  png -size ${big}x${big} xc:none \
    -fill "$blue" -draw "roundrectangle 0,0 $((big-1)),$((big-1)) $((big/6)),$((big/6))" \
    -fill none -stroke white -strokewidth $((big/11)) \
    -draw "circle $((big*42/100)),$((big*42/100)) $((big*42/100)),$((big*18/100))" \
    -stroke white -strokewidth $((big/8)) \
    -draw "line $((big*60/100)),$((big*60/100)) $((big*82/100)),$((big*82/100))" \
    -stroke none -fill "$amber" \
    -draw "polygon $((big*30/100)),$((big*54/100)) $((big*50/100)),$((big*30/100)) $((big*54/100)),$((big*34/100)) $((big*34/100)),$((big*56/100))" \
    -resize "${s}x${s}" "$o"
}

# The scales drawn besides the designed one, and the suffix of each.
scales=(100 150 200)
suffix() { [ "$1" = 100 ] || echo "_$1"; }
# A designed length at scale $1 percent, rounded half up.
at() { echo $(( ($2 * $1 + 50) / 100 )); }
# The same without rounding (a stroke width, a point size).
real() { awk -v s="$1" -v v="$2" 'BEGIN { printf "%g", v * s / 100 }'; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# --- Icons: program and tray (the tray one is plainer, no square at 16 px).
for s in 16 24 32 48; do glyph $s "$tmp/g$s.png"; done
"$im" "$tmp/g16.png" "$tmp/g24.png" "$tmp/g32.png" "$tmp/g48.png" "$out/program.ico"
for s in 16 32; do
  big=$(( s * 4 ))
  png -size ${big}x${big} xc:none \
    -fill none -stroke "$blue" -strokewidth $((big/7)) \
    -draw "circle $((big*40/100)),$((big*40/100)) $((big*40/100)),$((big*12/100))" \
    -stroke "$navy" -strokewidth $((big/6)) \
    -draw "line $((big*62/100)),$((big*62/100)) $((big*90/100)),$((big*90/100))" \
    -stroke none -fill "$amber" \
    -draw "polygon $((big*26/100)),$((big*52/100)) $((big*48/100)),$((big*26/100)) $((big*54/100)),$((big*32/100)) $((big*32/100)),$((big*56/100))" \
    -resize "${s}x${s}" "$tmp/t$s.png"
done
"$im" "$tmp/t16.png" "$tmp/t32.png" "$out/tray.ico"

# --- About box: the glyph at 96 px on white.
glyph 96 "$tmp/g96.png"
jpg -size 96x96 xc:white "$tmp/g96.png" -composite "$out/about.jpg"

# --- Wizard, left side 164x314: a blue panel, the glyph, folders and files.
"$im" -size 656x1256 gradient:"$sky"-"$navy" \
  -fill "rgba(255,255,255,0.10)" -draw "circle 560,1120 560,760" \
  -fill "rgba(255,255,255,0.08)" -draw "circle 80,200 80,40" \
  "$tmp/wiz.png"
glyph 320 "$tmp/g320.png"
png "$tmp/wiz.png" "$tmp/g320.png" -geometry +168+180 -composite \
  -fill "rgba(255,255,255,0.85)" \
  -draw "roundrectangle 120,640 280,700 10,10" -draw "roundrectangle 120,620 190,650 8,8" \
  -draw "roundrectangle 320,720 480,780 10,10" -draw "roundrectangle 320,700 390,730 8,8" \
  -draw "roundrectangle 220,820 380,880 10,10" -draw "roundrectangle 220,800 290,830 8,8" \
  -fill "$amber" -draw "roundrectangle 120,940 536,956 8,8" \
  -fill "rgba(255,255,255,0.35)" -draw "roundrectangle 120,980 460,996 8,8" -draw "roundrectangle 120,1020 500,1036 8,8" \
  -resize 164x314 "$tmp/wiz2.png"
jpg "$tmp/wiz2.png" "$out/wizard.jpg"

# Our search box as it sits in a bar, as convert arguments in BOX:
# $1 x, $2 y, $3 width (at 4x scale).
box() {
  BOX=(-fill white -stroke "$grey" -strokewidth 4 -draw "roundrectangle $1,$2 $(($1+$3)),$(($2+88)) 12,12"
       -stroke "$blue" -strokewidth 8 -fill none -draw "circle $(($1+44)),$(($2+40)) $(($1+44)),$(($2+22))"
       -draw "line $(($1+58)),$(($2+54)) $(($1+72)),$(($2+68))"
       -stroke none -fill "$grey" -font "$font" -pointsize 40 -draw "text $(($1+96)),$(($2+58)) 'Zephyrquill'")
}

# --- Desk band instructions, 420x90: the taskbar with our box and a pointer.
box 620 246 560
png -size 1680x360 xc:"$pale" \
  -fill '#2d3e50' -draw 'rectangle 0,220 1679,359' \
  -fill '#3d9a4a' -draw 'roundrectangle 16,244 200,336 14,14' \
  -fill white -font "$bold" -pointsize 44 -draw "text 46,306 'start'" \
  -fill '#4b5f73' -draw 'roundrectangle 232,250 392,330 8,8' -draw 'roundrectangle 408,250 568,330 8,8' \
  "${BOX[@]}" \
  -fill '#4b5f73' -draw 'rectangle 1420,236 1679,359' \
  -fill "$amber" -draw 'polygon 900,60 960,60 960,150 1010,150 930,220 850,150 900,150' \
  -fill "$navy" -font "$font" -pointsize 48 -draw "text 1010,130 'Toolbars > Zephyrquill'" \
  -resize 420x90 "$tmp/deskbar.png"
jpg "$tmp/deskbar.png" "$out/deskbar_howto.jpg"

# --- Explorer tool bar instructions, 420x90: a window top with our box.
box 380 122 620
png -size 1680x360 xc:"$pale" \
  -fill white -stroke "$grey" -strokewidth 4 -draw 'rectangle 40,40 1640,359' -stroke none \
  -fill "$blue" -draw 'rectangle 42,42 1638,110' \
  -fill white -font "$bold" -pointsize 40 -draw "text 70,90 'My Computer'" \
  -fill '#f0f0f0' -draw 'rectangle 42,112 1638,220' \
  -fill "$sky" -draw 'circle 110,166 110,136' -draw 'circle 200,166 200,136' \
  -fill white -draw 'polygon 96,166 118,150 118,182' -draw 'polygon 214,166 192,150 192,182' \
  -fill "$light" -draw 'roundrectangle 260,136 320,196 6,6' \
  "${BOX[@]}" \
  -fill "$amber" -draw 'polygon 1130,250 1070,190 1110,190 1110,150 1150,150 1150,190 1190,190' \
  -fill "$navy" -font "$font" -pointsize 44 -draw "text 1220,210 'right-click the bar'" \
  -fill "$light" -draw 'rectangle 80,250 300,340' -draw 'rectangle 340,250 560,340' \
  -resize 420x90 "$tmp/toolbar.png"
jpg "$tmp/toolbar.png" "$out/toolbar_howto.jpg"

# --- Tour banner, 500x60.
glyph 176 "$tmp/g176.png"
png -size 240x2000 gradient:"$sky"-"$blue" -rotate -90 "$tmp/band.png"
png "$tmp/band.png" "$tmp/g176.png" -geometry +40+32 -composite \
  -fill white -font "$bold" -pointsize 96 -draw "text 256,150 'Zephyrquill'" \
  -fill 'rgba(255,255,255,0.8)' -font "$font" -pointsize 52 -draw "text 1000,146 'find any file at once'" \
  -resize 500x60 "$tmp/banner.png"
jpg "$tmp/banner.png" "$out/tour_banner.jpg"

# --- Tour pages, 200x150 each (drawn at 800x600).
page() { png -size 800x600 xc:"$pale" "$@"; }
# Result rows, as convert arguments in ROWS: $1 highlighted row, then the tops.
rows() {
  local hot=$1 y fill
  shift
  ROWS=()
  for y in "$@"; do
    fill=white; [ "$y" = "$hot" ] && fill='#ccffff'
    ROWS+=(-fill "$fill" -draw "rectangle 80,$y 720,$((y+70))"
           -fill "$sky" -draw "roundrectangle 96,$((y+12)) 142,$((y+58)) 6,6"
           -fill "$navy" -draw "roundrectangle 164,$((y+16)) 460,$((y+30)) 6,6"
           -fill "$grey" -draw "roundrectangle 164,$((y+42)) 620,$((y+54)) 6,6")
  done
}
# intro: the glyph over a scatter of files
glyph 260 "$tmp/g260.png"
page -fill white -draw 'roundrectangle 80,360 240,540 16,16' -draw 'roundrectangle 320,380 480,560 16,16' \
  -draw 'roundrectangle 560,360 720,540 16,16' \
  -fill "$light" -draw 'rectangle 110,420 210,432' -draw 'rectangle 110,450 190,462' \
  -draw 'rectangle 350,440 450,452' -draw 'rectangle 350,470 430,482' \
  -draw 'rectangle 590,420 690,432' -draw 'rectangle 590,450 670,462' \
  "$tmp/g260.png" -geometry +270+60 -composite "$tmp/p1.png"
# shortcuts: the taskbar box and the "?" button
box 120 470 560
page -fill '#2d3e50' -draw 'rectangle 0,420 799,599' "${BOX[@]}" \
  -fill "$blue" -draw 'circle 400,220 400,130' \
  -fill white -font "$bold" -pointsize 120 -draw "text 360,262 '?'" \
  -fill "$amber" -draw 'polygon 380,330 420,330 420,400 450,400 400,450 350,400 380,400' "$tmp/p2.png"
# query: Explorer's tool bar with the box
box 100 142 560
page -fill white -stroke "$grey" -strokewidth 4 -draw 'rectangle 40,60 760,560' -stroke none \
  -fill "$blue" -draw 'rectangle 42,62 758,130' -fill '#f0f0f0' -draw 'rectangle 42,132 758,240' \
  "${BOX[@]}" \
  -fill "$light" -draw 'rectangle 80,290 360,520' -draw 'rectangle 400,290 720,380' -draw 'rectangle 400,420 720,520' \
  "$tmp/p3.png"
# results: a list with one row under the pointer
rows 170 90 170 250 330 410
page -fill white -draw 'rectangle 60,60 740,560' "${ROWS[@]}" \
  -fill black -stroke white -strokewidth 4 -draw 'polygon 520,200 520,290 545,268 565,310 585,300 565,260 598,258' \
  "$tmp/p4.png"
# side panel: the list and the details pop-up beside it
rows 170 90 170 250 330
page -fill white -draw 'rectangle 30,60 450,560' "${ROWS[@]}" \
  -fill white -stroke "$grey" -strokewidth 4 -draw 'roundrectangle 480,120 770,470 12,12' -stroke none \
  -fill "$sky" -draw 'roundrectangle 510,150 600,240 8,8' \
  -fill "$navy" -draw 'roundrectangle 510,270 740,284 6,6' \
  -fill "$grey" -draw 'roundrectangle 510,310 700,322 6,6' -draw 'roundrectangle 510,350 720,362 6,6' \
  -fill "$blue" -draw 'roundrectangle 510,400 580,440 8,8' -draw 'roundrectangle 600,400 670,440 8,8' "$tmp/p5.png"
# context menu: a menu with the Keywords submenu open
page -fill white -stroke "$grey" -strokewidth 4 -draw 'rectangle 80,80 380,500' -draw 'rectangle 380,280 700,480' -stroke none \
  -fill "$light" -draw 'rectangle 110,120 330,134' -draw 'rectangle 110,180 300,194' -draw 'rectangle 110,240 320,254' \
  -fill "$sky" -draw 'rectangle 84,282 376,338' -fill white -font "$bold" -pointsize 36 -draw "text 110,322 'Keywords'" \
  -fill "$light" -draw 'rectangle 110,380 300,394' -draw 'rectangle 110,440 320,454' \
  -fill "$amber" -draw 'polygon 410,320 440,300 470,320 470,350 410,350' \
  -fill "$navy" -font "$font" -pointsize 34 -draw "text 490,340 'holiday'" -draw "text 490,400 'invoices'" \
  -draw "text 490,456 'Add keyword...'" "$tmp/p6.png"
# final: a check mark
page -fill "$blue" -draw 'circle 400,300 400,110' \
  -fill none -stroke white -strokewidth 44 -draw 'polyline 300,310 375,385 515,225' "$tmp/p7.png"
for i in 1 2 3 4 5 6 7; do jpg "$tmp/p$i.png" -resize 200x150 "$out/tour_page$i.jpg"; done

# --- Menu pictures, 16x16 with transparency (drawn at 64x64).
for sc in "${scales[@]}"; do
  m=$(at "$sc" 16) sx=$(suffix "$sc")
  png -size 64x64 xc:none -fill white -stroke "$blue" -strokewidth 5 -draw "roundrectangle 6,8 58,56 6,6" \
    -stroke none -fill "$blue" -draw "rectangle 6,8 58,20" \
    -fill "$sky" -draw "rectangle 14,28 50,32" -draw "rectangle 14,38 50,42" -draw "rectangle 14,48 40,50" \
    -resize ${m}x${m} "$out/menu_show$sx.png"
  png -size 64x64 xc:none -fill "$amber" -draw "polygon 10,6 10,58 56,32" \
    -resize ${m}x${m} "$out/menu_tour$sx.png"
  png -size 64x64 xc:none -fill "$blue" -draw "circle 32,32 32,4" \
    -fill white -font $bold -pointsize 46 -gravity center -draw "text 0,2 '?'" \
    -resize ${m}x${m} "$out/menu_help$sx.png"
  png -size ${m}x${m} xc:none "$out/menu_blank$sx.png"
done

# --- Title buttons, 16x17, white glyphs on the title colour; "over" is lighter.
title=$blue
over=$sky
button() {  # $1 name, $2 background, then draw arguments (at 64x68)
  local name=$1 bg=$2 sc
  shift 2
  for sc in "${scales[@]}"; do
    jpg -size 64x68 xc:"$bg" -fill white -stroke white "$@" -resize "$(at "$sc" 16)x$(at "$sc" 17)"\! \
      "$out/buttons/$name$(suffix "$sc").jpg"
  done
}
pin_in=(-strokewidth 0 -draw "rectangle 22,12 42,36" -draw "rectangle 14,36 50,42" -strokewidth 5 -draw "line 32,42 32,58")
pin_out=(-strokewidth 0 -draw "polygon 14,22 40,12 46,30 22,40" -draw "polygon 10,40 34,48 36,42 12,34" -strokewidth 5 -draw "line 20,44 8,58")
tb_on=(-fill none -strokewidth 5 -draw "rectangle 8,40 56,56" -fill white -strokewidth 0 -draw "rectangle 14,46 30,50")
tb_off=(-fill none -strokewidth 5 -draw "rectangle 8,40 56,56" -draw "line 6,62 58,30")
menu=(-strokewidth 0 -draw "rectangle 12,18 52,24" -draw "rectangle 12,31 52,37" -draw "rectangle 12,44 52,50")
close=(-strokewidth 7 -draw "line 18,22 46,50" -draw "line 46,22 18,50")
for pair in "pin_in:pin_in" "pin_out:pin_out" "taskbar_on:tb_on" "taskbar_off:tb_off" "menu:menu" "close:close"; do
  name=${pair%%:*}
  declare -n glyph_args=${pair#*:}
  button "$name" "$title" "${glyph_args[@]}"
  button "${name}_over" "$over" "${glyph_args[@]}"
  unset -n glyph_args
done

# --- Results window frame: twelve pieces, drawn pixel for pixel (at 150 and
# 200 % each designed pixel becomes its share of the larger grid). The title
# is the flat title colour of the buttons above, with a navy outline; the
# borders are 6 pixels of it, navy on both edges.
mkdir -p "$out/frame"
for sc in "${scales[@]}"; do
  # R X0 Y0 X1 Y1: designed pixels X0,Y0 to X1,Y1 (inclusive), filled at this
  # scale; collected in D.
  R() {
    D+=(-draw "rectangle $(at "$sc" "$1"),$(at "$sc" "$2") $(( $(at "$sc" $(( $3 + 1 ))) - 1 )),$(( $(at "$sc" $(( $4 + 1 ))) - 1 ))")
  }
  edge() {  # $1 output, $2 designed width, $3 designed height, then draw arguments
    local o=$1 w=$2 h=$3
    shift 3
    jpg -size "$(at "$sc" "$w")x$(at "$sc" "$h")" xc:"$title" -fill "$navy" -stroke none "$@" \
      "$out/frame/$o$(suffix "$sc").jpg"
  }
  # Title pieces (21 high): navy top row and bottom row.
  D=(); R 0 0 166 0; R 0 20 166 20; R 0 0 0 20
  edge up_left 167 21 "${D[@]}" \
    -fill none -stroke white -strokewidth "$(real "$sc" 2)" \
    -draw "circle $(at "$sc" 11),$(at "$sc" 9) $(at "$sc" 11),$(at "$sc" 4)" \
    -draw "line $(at "$sc" 15),$(at "$sc" 13) $(at "$sc" 19),$(at "$sc" 17)" \
    -stroke none -fill white -font "$bold" -pointsize "$(real "$sc" 11)" \
    -draw "text $(at "$sc" 48),$(at "$sc" 15) 'Zephyrquill'"
  D=(); R 0 0 99 0; R 0 20 99 20
  edge up_tile 100 21 "${D[@]}"
  D=(); R 0 0 104 0; R 0 20 104 20; R 104 0 104 20
  edge up_right 105 21 "${D[@]}"
  # Side pieces (6 wide): navy outer and inner column.
  for p in left_up:36 left_tile:284 left_down:39 right_up:37 right_tile:298 right_down:24; do
    name=${p%%:*} h=${p#*:}
    D=(); R 0 0 0 $((h-1)); R 5 0 5 $((h-1))
    edge "$name" 6 "$h" "${D[@]}"
  done
  # Bottom pieces (6 high): navy inner and outer row; the corners close the
  # outline and the right one carries a small sizing grip.
  D=(); R 0 0 0 5; R 5 0 27 0; R 0 5 27 5
  edge down_left 28 6 "${D[@]}"
  D=(); R 0 0 316 0; R 0 5 316 5
  edge down_tile 317 6 "${D[@]}"
  D=(); R 0 0 20 0; R 0 5 25 5; R 25 0 25 5; R 20 0 20 5
  grip=(); for x in 8 12 16; do D2=("${D[@]}"); D=(); R "$x" 2 $((x+1)) 3; grip+=("${D[@]}"); D=("${D2[@]}"); done
  edge down_right 26 6 "${D[@]}" -fill "$light" "${grip[@]}"
done

# --- File details popup, 16x16 with transparency (drawn at 64x64): scissors,
# two sheets, a bin, an open folder, a clipboard, a small sheet for the name
# and path buttons, and the two pin states.
viewer() {  # $1 name, then draw arguments
  local name=$1 sc
  shift
  for sc in "${scales[@]}"; do
    png -size 64x64 xc:none "$@" -resize "$(at "$sc" 16)x$(at "$sc" 16)" "$out/viewer_$name$(suffix "$sc").png"
  done
}
viewer cut -fill none -stroke "$navy" -strokewidth 6 -draw "circle 16,48 16,38" -draw "circle 48,48 48,38" \
  -stroke "$grey" -strokewidth 6 -draw "line 22,40 46,6" -draw "line 42,40 18,6"
viewer copy -fill white -stroke "$blue" -strokewidth 4 -draw "rectangle 22,4 56,46" -draw "rectangle 8,18 42,60"
viewer delete -fill "$grey" -stroke "$navy" -strokewidth 3 -draw "rectangle 6,10 58,16" -draw "rectangle 24,4 40,10" \
  -fill "$light" -draw "polygon 12,18 52,18 48,60 16,60" -stroke "$grey" -draw "line 24,26 26,52" -draw "line 40,26 38,52"
viewer folder -fill "$amber" -stroke "$navy" -strokewidth 3 -draw "polygon 4,14 24,14 30,20 56,20 56,54 4,54" \
  -fill "#f7c948" -draw "polygon 12,28 62,28 54,54 4,54"
viewer paste -fill "$light" -stroke "$navy" -strokewidth 3 -draw "roundrectangle 8,8 48,60 4,4" \
  -fill "$grey" -draw "rectangle 18,4 38,14" -fill white -stroke "$blue" -draw "rectangle 28,26 58,60"
viewer text -fill white -stroke "$blue" -strokewidth 4 -draw "polygon 12,4 40,4 52,16 52,60 12,60" \
  -stroke "$grey" -strokewidth 3 -draw "line 20,26 44,26" -draw "line 20,36 44,36" -draw "line 20,46 36,46"
viewer pin_out -fill "$grey" -stroke "$navy" -strokewidth 2 -draw "polygon 14,22 40,12 46,30 22,40" \
  -draw "polygon 10,40 34,48 36,42 12,34" -fill none -stroke "$navy" -strokewidth 5 -draw "line 20,44 8,58"
viewer pin_in -fill "$amber" -stroke "$navy" -strokewidth 2 -draw "rectangle 22,8 42,34" -draw "rectangle 14,34 50,40" \
  -fill none -stroke "$navy" -strokewidth 5 -draw "line 32,40 32,60"

# --- Results tool bar, 24x24 with transparency (drawn at 96x96): the three
# list layouts as they look, the tree (and its disabled grey), sorting and
# duplicates.
tool() {  # $1 name, then draw arguments
  local name=$1 sc
  shift
  for sc in "${scales[@]}"; do
    png -size 96x96 xc:none -stroke none "$@" -resize "$(at "$sc" 24)x$(at "$sc" 24)" "$out/tool_$name$(suffix "$sc").png"
  done
}
# List rows into the array ROWS: $1 top, $2 icon size, $3 number of text lines.
ROWS=()
row() {
  local y=$1 s=$2 n=$3 i w c
  ROWS+=(-fill "$blue" -draw "roundrectangle 6,$y $((6+s)),$((y+s)) 4,4")
  for ((i = 0; i < n; i++)); do
    w=$(( i == 0 ? 88 : 76 ))
    c=$([ "$i" = 0 ] && echo "$navy" || echo "$grey")
    ROWS+=(-fill "$c" -draw "rectangle $((s+14)),$((y+3+i*11)) $w,$((y+8+i*11))")
  done
}
ROWS=(); row 12 26 2; row 54 26 2; tool view1 "${ROWS[@]}"
ROWS=(); row 8 14 1; row 29 14 1; row 50 14 1; row 71 14 1; tool view2 "${ROWS[@]}"
ROWS=(); row 8 32 3; row 54 32 3; tool view3 "${ROWS[@]}"
tree=(-fill none -stroke "$grey" -strokewidth 5 -draw "line 22,26 22,78" -draw "line 22,50 46,50" -draw "line 22,78 46,78"
      -stroke none -fill "$amber" -draw "roundrectangle 8,8 38,28 4,4" -draw "roundrectangle 44,40 74,60 4,4"
      -draw "roundrectangle 44,68 74,88 4,4")
tool tree "${tree[@]}"
tool tree_disabled "${tree[@]}" -channel RGB -fx 'intensity*0.5+0.45' +channel -channel A -fx 'a*0.6' +channel
tool sorting -fill "$navy" -draw "rectangle 8,12 62,22" -draw "rectangle 8,36 50,46" -draw "rectangle 8,60 38,70" \
  -fill "$amber" -draw "rectangle 74,10 82,66" -draw "polygon 64,62 92,62 78,88"
tool duplicates -fill white -stroke "$grey" -strokewidth 4 -draw "rectangle 10,8 56,66" \
  -fill white -stroke "$blue" -draw "rectangle 36,28 82,88" -stroke none -fill "$sky" \
  -draw "rectangle 44,42 74,46" -draw "rectangle 44,54 74,58" -draw "rectangle 44,66 66,70"

# --- Search bands: the logo in the empty box (19x16), the samples button
# picture (8x14), the samples window's banner (570x60) and the six filter
# pictures (16x16, drawn at 64x64): all files, images, video, music, office
# documents, custom. Each at every scale: the bands follow the dpi of the
# window that holds them.
mkdir -p "$out/band" "$out/contextmenu"
glyph 128 "$tmp/g128.png"
png -size 2280x240 xc:black "$tmp/g176.png" -geometry +48+32 -composite \
  -fill white -font "$bold" -pointsize 88 -gravity west -annotate +260-8 'Query Samples' \
  -fill "$light" -font "$font" -pointsize 44 -annotate +262+74 'What to type into the search box, and what it finds' \
  "$tmp/samples_banner.png"
for sc in "${scales[@]}"; do
  sx=$(suffix "$sc")
  png -size 152x128 xc:none "$tmp/g128.png" -geometry +12+0 -composite \
    -resize "$(at "$sc" 19)x$(at "$sc" 16)"\! "$out/band/logo$sx.png"
  png -size 32x56 xc:none -fill "$blue" -font "$bold" -pointsize 44 -gravity center -annotate +0+2 '?' \
    -resize "$(at "$sc" 8)x$(at "$sc" 14)"\! "$out/band/samples$sx.png"
  jpg "$tmp/samples_banner.png" -resize "$(at "$sc" 570)x$(at "$sc" 60)"\! "$out/band/samples_banner$sx.jpg"
  m=$(at "$sc" 16)
  filter() { png -size 64x64 xc:none "${@:1:$#-1}" -resize "${m}x${m}" "$out/band/${@: -1}$sx.png"; }
  # all files: two sheets
  filter -fill white -stroke "$grey" -strokewidth 4 -draw "rectangle 20,6 56,50" -draw "rectangle 8,16 44,60" filter_all
  # images: a landscape in a frame
  filter -fill "$pale" -stroke "$blue" -strokewidth 5 -draw "rectangle 4,10 60,54" -stroke none \
    -fill "$sky" -draw "polygon 8,50 26,26 40,44 48,34 58,50" -fill "$amber" -draw "circle 46,22 46,16" filter_images
  # video: a film strip with a play mark
  filter -fill "$navy" -draw "rectangle 4,12 60,52" -fill white \
    -draw "rectangle 8,16 12,20" -draw "rectangle 8,44 12,48" -draw "rectangle 52,16 56,20" -draw "rectangle 52,44 56,48" \
    -fill "$amber" -draw "polygon 24,20 24,44 44,32" filter_video
  # music: a note
  filter -fill "$blue" -draw "ellipse 20,48 11,8 0,360" -draw "ellipse 46,42 11,8 0,360" \
    -draw "rectangle 27,10 32,48" -draw "rectangle 53,6 58,42" -draw "polygon 27,10 58,4 58,14 27,20" filter_music
  # office documents: a page with lines
  filter -fill white -stroke "$blue" -strokewidth 4 -draw "polygon 12,4 44,4 54,14 54,60 12,60" -stroke "$grey" \
    -strokewidth 3 -draw "line 20,22 46,22" -draw "line 20,32 46,32" -draw "line 20,42 46,42" -draw "line 20,52 38,52" \
    filter_office
  # custom filter: a funnel
  filter -fill "$amber" -stroke "$navy" -strokewidth 3 -draw "polygon 4,8 60,8 38,32 38,56 26,48 26,32" filter_custom

  # --- Context menu: the "Keywords" item's picture (16x16, drawn at 64x64),
  # a luggage tag.
  png -size 64x64 xc:none -fill "$amber" -stroke "$navy" -strokewidth 4 \
    -draw "polygon 6,30 30,6 58,6 58,34 34,58" -fill white -draw "circle 46,18 46,12" \
    -resize "${m}x${m}" "$out/contextmenu/keywords$sx.png"
done

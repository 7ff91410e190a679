#!/usr/bin/env bash
# A sorting session timed from the outside: the real program and its peers (geeqie, qimgv, nsxiv, feh)
# under one Xvfb, each driven by XTest key presses over the same folders of 24 MP photos (baseline JPEG,
# progressive JPEG, PNG), the screen polled by session_driver until the preview settles.
#
# Usage: bench/session/run.sh [build dir]      (default: build; builds dral16e2 there)
# Environment: PHOTOS (presses per session, default 10), DWELL (ms, default 1000), FAST (ms, default 300),
#              PEERS (default "geeqie qimgv nsxiv feh"; empty for none), KINDS (default "base prog png"),
#              COLD (cold starts per program, default 5), LONG (presses of the long mixed session, default
#              200, 0 for none), LONG_DWELL (ms, default 500), ONLY_LONG=1 (the long session alone),
#              CONTROL=0 (no idle control session after the long one), VERBOSE=1 (every press on stderr),
#              HOLD_CPUS=0 (let idle CPUs halt; see below).
# On a virtual machine an idle virtual CPU is halted, and a thread woken on it can wait tens of milliseconds
# for the host to run it again: the idle control session shows it (frames of 60 to 80 ms with nothing to
# do). So while the sessions run, one busy loop per CPU under SCHED_IDLE keeps the CPUs from halting; any
# other thread preempts it at once, and it takes the same from every program measured.
# Prints one line per session and a Markdown table at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" -j2 --target dral16e2 >/dev/null
program=$build/dral16e2
photos=${PHOTOS:-10}
dwell=${DWELL:-1000}
fast=${FAST:-300}
peers=${PEERS-geeqie qimgv nsxiv feh}
cold=${COLD:-5}
long=${LONG:-200}
long_dwell=${LONG_DWELL:-500}
kinds=${KINDS:-base prog png}
work=$(mktemp -d /var/tmp/dralvo-session.XXXXXX)
xvfb_pid=
app_pid=
hold_pids=()
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ ${#hold_pids[@]} -gt 0 ] && kill "${hold_pids[@]}" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

gcc -O2 -Wall -Wextra -o "$work/driver" "$root/bench/session/session_driver.c" -lX11 -lXext -lXtst
gcc -O2 -Wall -Wextra -o "$work/cold_start" "$root/bench/session/cold_start.c" -lX11 -lXext -lXtst

# The photos: one 6000 x 4000 picture per kind, each copy with its own band of colour so that every photo
# differs on screen; one more than the presses, as each press shows the next photo.
echo "generating $((photos + 1)) photos of each kind in $work ..." >&2
convert -size 6000x4000 gradient:orange-navy -attenuate 0.3 +noise Gaussian -depth 8 "$work/base.ppm"
for kind in $kinds; do
    mkdir -p "$work/photos-$kind"
    for i in $(seq 0 "$photos"); do
        name=$(printf 'photo%03d' "$i")
        fill="rgb($((i * 23 % 256)),$((i * 71 % 256)),$((255 - i * 37 % 256)))"
        case $kind in
        base) out="$name.jpg" opts="-quality 90 -interlace none" ;;
        prog) out="$name.jpg" opts="-quality 90 -interlace JPEG" ;;
        png) out="$name.png" opts="-define png:compression-level=3" ;;
        esac
        # shellcheck disable=SC2086
        convert "$work/base.ppm" -fill "$fill" -draw "rectangle 0,0,6000,1600" $opts "$work/photos-$kind/$out"
    done
done
rm -f "$work/base.ppm"
# The long session's folder: the three kinds in turn, copied up to LONG + 1 files.
if [ "$long" -gt 0 ]; then
    mkdir -p "$work/photos-mixed"
    read -ra kind_list <<<"$kinds"
    for i in $(seq 0 "$long"); do
        kind=${kind_list[$((i % ${#kind_list[@]}))]}
        # Neighbours differ in their photo, not only in its encoding (a baseline and a progressive copy of
        # one photo can look the same on the screen).
        src=$(ls "$work/photos-$kind" | sed -n "$((i % (photos + 1) + 1))p")
        cp "$work/photos-$kind/$src" "$work/photos-mixed/$(printf 'mixed%04d' "$i").${src##*.}"
    done
fi

if [ "${HOLD_CPUS:-1}" = 1 ]; then
    for _ in $(seq 1 "$(nproc)"); do
        chrt --idle 0 sh -c 'while :; do :; done' &
        hold_pids+=($!)
    done
fi

Xvfb :77 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=:77
sleep 1

# The largest visible window of a process, waited for.
find_window() {
    local pid=$1 best= area=0 w
    for _ in $(seq 1 300); do
        for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            eval "$(xdotool getwindowgeometry --shell "$w")"
            if [ $((WIDTH * HEIGHT)) -gt "$area" ]; then area=$((WIDTH * HEIGHT)) best=$w; fi
        done
        [ -n "$best" ] && break
        sleep 0.1
    done
    echo "$best"
}

# A fresh copy of the photos of a kind in $dir and a fresh home in $home whose settings open the program on
# it; sets $first to the first photo's name.
prepare_run() { # kind
    rm -rf "$dir" "$home"
    cp -r "$work/photos-$1" "$dir"
    sync # the copy's writeback must not stall the session's file reads
    mkdir -p "$home/.config/dralvo"
    printf '[Options]\nExtended File Formats=1\n[Other]\nCurrent Directory=%s\n' "$dir" \
        >"$home/.config/dralvo/DRAL16.INI"
    first=$(ls "$dir" | head -1)
}

# One session: program kind key dwell. Prints "program kind key dwell median max_blocked max_blocked_upper
# timeouts driver_late_max".
session() {
    local prog=$1 kind=$2 key=$3 pace=$4 dir="$work/run" home="$work/home" win region xkey first
    prepare_run "$kind"
    case $prog in
    dralvo)
        HOME=$home XDG_CONFIG_HOME=$home/.config "$program" >/dev/null 2>&1 &
        ;;
    geeqie) HOME=$home geeqie "$dir/$first" >/dev/null 2>&1 & ;;
    qimgv) HOME=$home qimgv "$dir/$first" >/dev/null 2>&1 & ;;
    nsxiv) HOME=$home nsxiv -b -g 640x480 "$dir"/* >/dev/null 2>&1 & ;;
    feh) HOME=$home feh -g 640x480 -Z -. -S filename "$dir" >/dev/null 2>&1 & ;;
    esac
    app_pid=$!
    win=$(find_window "$app_pid")
    if [ -z "$win" ]; then
        echo "$prog $kind $key $pace no-window"
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
        app_pid=
        return
    fi
    eval "$(xdotool getwindowgeometry --shell "$win")"
    if [ "$prog" = dralvo ]; then
        # The preview lies 40 pixels below the menu bar (client height 265), 168 from the left; a click
        # on the file list's first entry shows the first photo and puts the focus there.
        local menu=$((HEIGHT - 265))
        region="168 $((menu + 40)) 185 185"
        xdotool mousemove --window "$win" 40 $((menu + 144)) click 1
    else
        region="16 16 $((WIDTH - 32)) $((HEIGHT - 32))"
        xdotool mousemove --window "$win" $((WIDTH / 2)) $((HEIGHT / 2))
    fi
    sleep 2
    case $prog:$key in
    *:down) xkey=Down ;;
    dralvo:del | feh:del) xkey=Delete ;;
    nsxiv:del) xkey=D ;;
    *:del) xkey= ;;
    *:none) xkey=none ;;
    esac
    case $prog:$key in geeqie:down) xkey=space ;; nsxiv:down) xkey=n ;; feh:down | qimgv:down) xkey=Right ;; esac
    if [ -z "$xkey" ]; then
        echo "$prog $kind $key $pace n/a n/a n/a 0 n/a"
    else
        # shellcheck disable=SC2086
        "$work/driver" "$win" $region "$xkey" "$photos" "$pace" >"$work/out" || true
        if [ "${VERBOSE:-0}" = 1 ]; then grep '^press' "$work/out" >&2 || true; fi
        echo "$prog $kind $key $pace $(awk '/^median/{m=$2} /^max_blocked /{b=$2} /^max_blocked_upper/{u=$2}
            /^timeouts/{t=$2} /^driver_late_max/{l=$2} END{print m, b, u, t, l}' "$work/out")"
    fi
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
}

# Cold start: the program launched on the folder of baseline JPEGs, to its first photo settled on screen.
cold_start() { # program
    local prog=$1 dir="$work/run" home="$work/home" first
    prepare_run base
    case $prog in
    dralvo)
        HOME=$home XDG_CONFIG_HOME=$home/.config "$work/cold_start" dralvo 150 "$program" ;;
    geeqie) HOME=$home "$work/cold_start" inset 150 geeqie "$dir/$first" ;;
    qimgv) HOME=$home "$work/cold_start" inset 150 qimgv "$dir/$first" ;;
    nsxiv) HOME=$home "$work/cold_start" inset 150 nsxiv -b -g 640x480 "$dir/$first" ;;
    feh) HOME=$home "$work/cold_start" inset 150 feh -g 640x480 -Z -. "$dir/$first" ;;
    esac 2>/dev/null | awk '{print $2}'
}
cold_results=$work/cold
[ "${ONLY_LONG:-0}" = 1 ] && cold=0 kinds_run="" || kinds_run=$kinds
for prog in dralvo $peers; do
    [ "$cold" -gt 0 ] || break
    times=()
    for _ in $(seq 1 "$cold"); do times+=("$(cold_start "$prog")"); done
    median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}')
    echo "cold $prog ${times[*]} median $median" | tee -a "$cold_results"
done

results=$work/results
touch "$cold_results" "$results"
for kind in $kinds_run; do
    for prog in dralvo $peers; do
        for run in "del $dwell" "down $dwell" "down $fast"; do
            # shellcheck disable=SC2086
            session "$prog" "$kind" $run | tee -a "$results"
        done
    done
done

if [ "$long" -gt 0 ]; then
    saved_photos=$photos
    photos=$long
    session dralvo mixed down "$long_dwell" | tee -a "$results"
    # The control: the same window and probe for as many dwells with no key pressed, so nothing is read;
    # what it shows blocked is the machine's own jitter (display server, this driver, other processes).
    [ "${CONTROL:-1}" = 1 ] && session dralvo mixed none "$long_dwell" | tee -a "$results"
    photos=$saved_photos
fi

echo
echo "| program | cold start ms (median of $cold) |"
echo "|---|---|"
awk '{printf "| %s | %s |\n", $2, $NF}' "$cold_results"
echo
echo "| program | kind | key | dwell ms | median ms (key -> settled) | max blocked frame ms (seen; upper bound) | timeouts | driver's latest poll ms |"
echo "|---|---|---|---|---|---|---|---|"
awk '{printf "| %s | %s | %s | %s | %s | %s; %s | %s | %s |\n", $1, $2, $3, $4, $5, $6, $7, $8, $9}' "$results"

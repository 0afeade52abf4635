#!/usr/bin/env bash
# The Attack edition in a real DAW: Ardour, headless, with its own VST3 host.
#
#   ardour_test.sh <Attack bundle folder> <kalustra-render> <work folder>
#
# For two signals, a steady one (the Dummy backend's square wave, +-0.407) and a drum-like one
# (tests/daw/kalustra_test_drums.lua, a Lua DSP generator on a second track), it records a few
# seconds onto a stereo track of a new session, inserts the plug-in on that track, saves one
# snapshot with the Attack amount at 0 and one at 1, renders both with ardour-export and measures
# them with kalustra-render --measure. It asserts what the plug-in must do:
#   - amount 0 leaves the level of the recording unchanged (within 0.1 dB);
#   - steady signal, amount 1: the level compensation lowers the RMS by about 1 dB
#     (gain 0.876 times the section's settled factor 1.016: -1.01 dB; accepted -1.4 .. -0.6 dB);
#   - drums, amount 1: the crest factor rises by at least 1 dB (about +2.7 dB expected);
#   - each snapshot reloads with the plug-in present and the amount it was saved with.
# A plug-in missing from Ardour's cache would be passed through silently, so every check is on
# the rendered audio or on what Ardour restored, never on the absence of errors.
#
# Exit status: 0 passed, 1 failed, 77 skipped because Ardour is not installed.
set -uo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 <Attack bundle folder> <kalustra-render> <work folder>" >&2
    exit 2
fi

bundle="$1"
render="$2"
work="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
plugin_name="Senvo Kalustra Attack"
record_seconds=4
measure_from=1.0   # skip the start (smoother ramps, envelopes settling, recording edges)
measure_to=3.5

skip() { echo "SKIP: $*"; exit 77; }
die() { echo "ERROR: $*"; exit 1; }

# --- Ardour's programs ------------------------------------------------------------------------
lua_tool=""
for major in 8 7; do
    if command -v "ardour$major-lua" > /dev/null 2>&1; then
        lua_tool="ardour$major-lua"
        export_tool="ardour$major-export"
        libdir="/usr/lib/ardour$major"
        config_name="ardour$major"
        break
    fi
done
[ -n "$lua_tool" ] || skip "Ardour is not installed (Debian: apt-get install ardour); the DAW test needs ardour7-lua"
command -v "$export_tool" > /dev/null 2>&1 || skip "$export_tool is missing from the Ardour installation"
scanner="$libdir/ardour-vst3-scanner"
[ -x "$scanner" ] || scanner="$(find /usr/lib -name ardour-vst3-scanner -type f 2>/dev/null | head -n 1)"
[ -x "$scanner" ] || skip "ardour-vst3-scanner is missing from the Ardour installation"

[ -d "$bundle" ] || die "no bundle at $bundle"
[ -x "$render" ] || die "no kalustra-render at $render"
echo "Ardour: $($lua_tool --version 2>/dev/null | head -n 1) ($lua_tool, $export_tool, $scanner)"

# --- A private home, so that Ardour scans and caches nothing but this bundle ------------------
rm -rf "$work"
mkdir -p "$work/home/.vst3" "$work/none" "$work/out"
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
export LV2_PATH="$work/none" LADSPA_PATH="$work/none" VST3_PATH="$HOME/.vst3"
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

installed="$HOME/.vst3/$(basename "$bundle")"
cp -r "$bundle" "$installed"
module="$installed/Contents/x86_64-linux/$(basename "$bundle" .vst3).so"
[ -f "$module" ] || die "the bundle has no module $module"
# Ardour uses a cache entry only when it is newer than the module, compared in whole seconds, and
# the scanner stamps the entry with the current time: a module copied within the same second would
# count as changed since the scan and be left out of the plug-in list. Date the copy back.
touch -d "@$(( $(date +%s) - 120 ))" "$module"

echo "--- scanning the bundle into Ardour's cache"
timeout 120 "$scanner" -f "$installed" || die "ardour-vst3-scanner failed on $installed"
grep -rqs "name=\"$plugin_name\"" "$XDG_CACHE_HOME/$config_name/vst" \
    || die "the scanner wrote no cache entry for $plugin_name"

mkdir -p "$XDG_CONFIG_HOME/$config_name/scripts"
cp "$here/kalustra_test_drums.lua" "$XDG_CONFIG_HOME/$config_name/scripts/"

# --- Helpers --------------------------------------------------------------------------------
failures=0
passes=0

check() # <label> <value> <min> <max>
{
    if awk -v v="$2" -v lo="$3" -v hi="$4" 'BEGIN { exit !(v ~ /^-?[0-9.]+(e[-+]?[0-9]+)?$/ && v + 0 >= lo + 0 && v + 0 <= hi + 0) }'; then
        echo "PASS: $1 = $2 (expected $3 .. $4)"
        passes=$((passes + 1))
    else
        echo "FAIL: $1 = $2 (expected $3 .. $4)"
        failures=$((failures + 1))
    fi
}

field() # <key> <levels line>: one value of kalustra-render's "levels:" line
{
    echo "$2" | tr ' ' '\n' | sed -n "s/^$1=//p"
}

levels() # <wav>: prints kalustra-render's levels line for the measured stretch
{
    "$render" --measure "$1" --from "$measure_from" --to "$measure_to" | sed -n 's/^levels: //p'
}

make_session() # <name> <source>
{
    echo "--- session $1: recording $record_seconds s from $2"
    KALUSTRA_SESSION_DIR="$work/$1" KALUSTRA_SOURCE="$2" KALUSTRA_PLUGIN="$plugin_name" \
    KALUSTRA_SECONDS="$record_seconds" \
        timeout 300 "$lua_tool" "$here/make_session.lua" 2>&1 | grep -v "^MIDI Clock\|^MTC in new"
    [ "${PIPESTATUS[0]}" -eq 0 ] || die "making session $1 failed"
}

export_attempts=3
export_timeout=90

render_snapshot() # <session> <snapshot>: renders the master bus to $work/out/<session>_<snapshot>.wav
{
    # ardour7-export occasionally stalls at the start of the export (its main thread waits for the
    # butler thread, which never finishes; seen a few times in tens of runs, also in runs that
    # otherwise pass). Such a run is stopped and repeated, and said so; a snapshot that cannot be
    # rendered in three attempts fails the test.
    local out="$work/out/$1_$2.wav" log="$work/out/$1_$2.log" attempt status
    for attempt in $(seq 1 "$export_attempts"); do
        rm -f "$out"
        timeout "$export_timeout" "$export_tool" -b float -o "$out" "$work/$1" "$2" > "$log" 2>&1
        status=$?
        if [ "$status" -eq 0 ] && [ -s "$out" ]; then
            rendered="$out"
            return 0
        fi
        echo "RETRY: exporting $1/$2 failed or stalled (attempt $attempt, exit status $status; 124 = timed out):"
        tail -n 5 "$log"
    done
    die "exporting $1/$2 failed $export_attempts times"
}

recording_levels() # <session>: levels of the recorded take's left channel (both hold the same level)
{
    local take
    take="$(ls "$work/$1/interchange/$1/audiofiles/"*%L.wav 2>/dev/null | head -n 1)"
    [ -f "$take" ] || die "no recorded take in session $1"
    input="$(levels "$take")"
    [ -n "$input" ] || die "cannot measure $take"
}

check_restored() # <session> <snapshot> <expected amount>
{
    local output value
    output="$(KALUSTRA_SESSION_DIR="$work/$1" KALUSTRA_SNAPSHOT="$2" KALUSTRA_PLUGIN="$plugin_name" \
              timeout 300 "$lua_tool" "$here/check_session.lua" 2>&1)"
    echo "$output" | grep "^restored" || echo "$output" | tail -n 5
    value="$(echo "$output" | sed -n 's/^restored Attack \([-0-9.e]*\)$/\1/p')"
    check "$1/$2 reloaded: Attack" "${value:-missing}" "$(awk -v a="$3" 'BEGIN { print a - 0.001 }')" \
          "$(awk -v a="$3" 'BEGIN { print a + 0.001 }')"
    value="$(echo "$output" | sed -n 's/^restored Attack Enabled \([-0-9.e]*\)$/\1/p')"
    check "$1/$2 reloaded: Attack Enabled" "${value:-missing}" 0.999 1.001
}

db_difference() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }

record_and_render() # <session> <source>: records, renders both snapshots into $at0 and $at1, and
{                   # checks that amount 0 keeps the recording's level
    make_session "$1" "$2"
    recording_levels "$1"
    render_snapshot "$1" amount0; at0="$(levels "$rendered")"
    render_snapshot "$1" amount1; at1="$(levels "$rendered")"
    echo "$1 recording: $input"
    echo "$1 amount 0:  $at0"
    echo "$1 amount 1:  $at1"
    check "$1: RMS at amount 0 minus recording (dB)" \
          "$(db_difference "$(field rms_dbfs "$at0")" "$(field rms_dbfs "$input")")" -0.1 0.1
}

# --- Steady signal: the level compensation ------------------------------------------------------
record_and_render steady "device:Square Wave"
check "steady: RMS at amount 1 minus amount 0 (dB)" \
      "$(db_difference "$(field rms_dbfs "$at1")" "$(field rms_dbfs "$at0")")" -1.4 -0.6
check_restored steady amount0 0
check_restored steady amount1 1

# --- Drum-like signal: the transients --------------------------------------------------------------
record_and_render drums "generator:Kalustra Test Drums"
check "drums: crest factor at amount 1 minus amount 0 (dB)" \
      "$(db_difference "$(field crest_db "$at1")" "$(field crest_db "$at0")")" 1.0 6.0
check_restored drums amount1 1

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]

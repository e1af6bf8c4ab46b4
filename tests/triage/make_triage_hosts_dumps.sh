#!/usr/bin/env bash
# Runs the two versions of the triage tests' fault host under Wine, each
# fault kind once, in parallel, each in a folder of its own with a copy of
# QK_Log.dll, as make_fault_dumps.sh does for the dump tests; then builds the
# inbox from these runs and the dump tests' folders (build_inbox.py).
#   make_triage_hosts_dumps.sh <emulator> <host_v1.exe> <host_v2.exe> <QK_Log.dll> <fault dumps folder> <out folder>
set -euo pipefail
emulator=$1 host1=$2 host2=$3 dll=$4 dumps=$5 out=$6
here=$(cd "$(dirname "$0")" && pwd)
runs=(v1:null_write v1:divide_by_zero v2:null_write v2:divide_by_zero)

mkdir -p "$out/runs"
pids=()
for run in "${runs[@]}"; do
  version=${run%%:*} kind=${run#*:}
  host=$host1; [ "$version" = v2 ] && host=$host2
  dir=$out/runs/${version}_$kind
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$host" "$dll" "$dir/"
  ( cd "$dir" && code=0 && { "$emulator" "./$(basename "$host")" "$kind" </dev/null >host.out 2>host.err || code=$?; }
    echo "$code" >host.status ) &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

status=0
for run in "${runs[@]}"; do
  dir=$out/runs/${run%%:*}_${run#*:}
  if ! find "$dir/Log" -maxdepth 1 -name '*_Fault_*.dmp' -size +0 2>/dev/null | grep -q .; then
    echo "no dump written for $run (host exit status $(cat "$dir/host.status"))" >&2
    sed 's/^/  /' "$dir/host.out" "$dir/host.err" >&2 || true
    status=1
  fi
done
[ $status -eq 0 ] || exit $status
mkdir -p "$out/modules"
cp "$host1" "$host2" "$dll" "$dumps/null_write/"*.exe "$out/modules/"
python3 "$here/build_inbox.py" --runs "$out/runs" --fault-dumps "$dumps" --inbox "$out/inbox" --expected "$out/expected.json"

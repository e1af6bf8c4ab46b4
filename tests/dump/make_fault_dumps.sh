#!/usr/bin/env bash
# Makes the real dumps the dump reader's and the report's tests read: the fault host runs once
# per fault kind, in parallel, each in a folder of its own with a copy of
# QK_Log.dll, and leaves Log/ with the process log, FaultReport.txt and the
# dump. What the host printed (its thread ids, the fault address) is kept in
# host.out beside it. The folder is also the build's folder: the DLL's debug
# file is copied beside it.
#   make_fault_dumps.sh <emulator> <fault_host.exe> <QK_Log.dll> <output folder> [kind...]
set -euo pipefail
emulator=$1 host=$2 dll=$3 out=$4
shift 4
# "report": a null write in a folder made for qklog report's tests (two
# processes, a rotation, a memory status line; see fault_host.cpp). The
# kinds after it run with QKInstallFaultHandlers (tests/crash reads them);
# "<kind>_installed" is <kind> run with "installed", and two_threads runs
# without the handlers, two_threads_installed with them.
kinds=(null_write unmapped_read divide_by_zero illegal_instruction in_library report
       stack_overflow uncaught_exception abort pure_virtual invalid_parameter
       two_threads two_threads_installed busy_log
       null_write_installed unmapped_read_installed divide_by_zero_installed
       illegal_instruction_installed)
if [ $# -gt 0 ]; then kinds=("$@"); fi
# Each run ends by its fault within this bound, or the kind fails. A dump
# under Wine takes seconds alone and minutes when many are written at once:
# at most this many hosts run together.
run_seconds=500
parallel=6

mkdir -p "$out"
pids=()
for kind in "${kinds[@]}"; do
  dir=$out/$kind
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$host" "$dll" "$dir/"
  if [ -f "$dll.debug" ]; then cp "$dll.debug" "$dir/"; fi
  # The host ends by its fault (a non-zero status); Wine's debugger adds its
  # own report of it to the output.
  args=("$kind")
  case $kind in *_installed) args=("${kind%_installed}" installed) ;; esac
  ( cd "$dir" && code=0 && { timeout "$run_seconds" "$emulator" "./$(basename "$host")" "${args[@]}" \
      </dev/null >host.out 2>host.err || code=$?; }
    echo "$code" >host.status ) &
  pids+=($!)
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

status=0
for kind in "${kinds[@]}"; do
  dump=$(find "$out/$kind/Log" -maxdepth 1 -name '*_Fault_*.dmp' -size +0 2>/dev/null | head -n 1)
  if [ "$(cat "$out/$kind/host.status")" = 124 ]; then
    echo "$kind: the host did not end within $run_seconds s" >&2
    status=1
  elif [ -z "$dump" ]; then
    echo "no dump written for $kind (host exit status $(cat "$out/$kind/host.status"))" >&2
    sed 's/^/  /' "$out/$kind/host.out" "$out/$kind/host.err" >&2 || true
    status=1
  else
    echo "$kind: $dump ($(stat -c %s "$dump") bytes)"
  fi
done
exit $status

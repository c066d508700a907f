# Sourced by scripts/run and scripts/screenshots: a sandbox of the program's folders,
# the stand-in web service, the backup daemon and the tray monitor, and their stop.

# on_exit <function>: runs the function when the script (or subshell) ends, after the
# ones registered later.
tx_exit_functions=()
on_exit() {
  tx_exit_functions=("$1" "${tx_exit_functions[@]}")
  trap run_exit_functions EXIT
}
run_exit_functions() {
  local function
  # Each runs whatever the one before met: a failing step must not skip the others.
  for function in "${tx_exit_functions[@]}"; do "$function" || true; done
}

# enter_sandbox <folder>: every per-user and machine-wide folder inside the sandbox. Every
# program started from here on carries the sandbox's mark (TX_RUN_SANDBOX), by which a
# stop finds them, and no program of another sandbox or session.
enter_sandbox() {
  local sandbox=$1
  mkdir -p "$sandbox"/{home,runtime,support,volumes/BackupDrive}
  export TX_RUN_SANDBOX=$sandbox
  chmod 700 "$sandbox/runtime"
  export HOME="$sandbox/home"
  export XDG_DATA_HOME="$sandbox/home/.local/share"
  export XDG_CONFIG_HOME="$sandbox/home/.config"
  export XDG_CACHE_HOME="$sandbox/home/.cache"
  export XDG_RUNTIME_DIR="$sandbox/runtime"
  export TX_SUPPORT_ROOT="$sandbox/support"
  export TX_VOLUMES_ROOT="$sandbox/volumes"
  # The sandbox's backup drive is a folder, not a mounted drive.
  export TX_PLAIN_FOLDER_VOLUMES=1
}

# start_webservice <folder> <build> [port]: the stand-in web service on loopback (the
# port the texts name, 47443, unless another is given; 0 takes a free one), with the
# sandbox's own test authority, which the client trusts through ${SUPPORT}/webservice/ca.pem.
# It is stopped when the script ends unless it is handed on (keep_running); $webservice_port
# is the port it listens on.
start_webservice() {
  local webservice=$1/webservice build=$2 top
  top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  webservice_port=${3:-47443}
  "$top/tools/webservice/make-certificates.sh" "$webservice/certificates"
  mkdir -p "$TX_SUPPORT_ROOT/webservice"
  cp "$webservice/certificates/ca.pem" "$TX_SUPPORT_ROOT/webservice/ca.pem"
  [ -f "$webservice/accounts.json" ] || cp "$top/tools/webservice/demo-accounts.json" "$webservice/accounts.json"
  setsid "$build/bin/txwebservice" --certificates "$webservice/certificates" --config "$webservice/accounts.json" \
    --port "$webservice_port" --log "$webservice/requests.log" </dev/null >"$webservice/service.out" 2>&1 &
  webservice_pid=$!
  on_exit stop_webservice
  for _ in $(seq 50); do
    if grep -q '^webservice ' "$webservice/service.out" 2>/dev/null; then
      webservice_port=$(sed -n 's|^webservice https://127.0.0.1:\([0-9]*\).*|\1|p' "$webservice/service.out")
      return 0
    fi
    if ! is_alive "$webservice_pid"; then
      cat "$webservice/service.out" >&2
      # One sandbox at a time holds the port the texts name.
      if grep -q 'cannot listen' "$webservice/service.out"; then
        echo "port $webservice_port is in use: another sandbox runs (scripts/run stop <its folder> ends it)" >&2
      fi
      exit 1
    fi
    sleep 0.1
  done
}

tx_brands=(Tarnix Quellon)

# start_daemon <folder> <build> [brand...]: the stand-in backup daemons of this user (tools/daemon/README.md),
# one for each brand's schedules (or each brand named), stopped when the script ends unless they are handed on
# (keep_running). Each writes to <folder>/daemon-<brand>.out.
start_daemon() {
  local sandbox_folder=$1 build=$2 brand out
  shift 2
  daemon_pids=()
  on_exit stop_daemon
  for brand in "${@:-${tx_brands[@]}}"; do
    out="$sandbox_folder/daemon-$brand.out"
    setsid "$build/bin/txdaemon" --brand "$brand" </dev/null >"$out" 2>&1 &
    daemon_pids+=($!)
    wait_for_daemon "$out" "$!" || return 1
  done
}

# wait_for_daemon <output> <pid>: until the daemon says it runs; its output when it ended.
wait_for_daemon() {
  local out=$1 pid=$2
  for _ in $(seq 50); do
    grep -q '^txdaemon running' "$out" 2>/dev/null && return 0
    is_alive "$pid" || { cat "$out" >&2; return 1; }
    sleep 0.1
  done
}

# start_monitor <folder> <build>: the tray program of this user, in a session of its own.
start_monitor() {
  local sandbox_folder=$1 build=$2
  setsid "$build/bin/TarnixVidezudMonitor" </dev/null >"$sandbox_folder/monitor.out" 2>&1 &
  monitor_pid=$!
  on_exit stop_monitor
}

stop_daemon() { stop_programs "${daemon_pids[@]}"; }
stop_webservice() { stop_programs "$webservice_pid"; }
stop_monitor() { stop_programs "$monitor_pid"; }

# is_alive <pid>: the process exists and has not ended (an ended child not yet reaped has).
# Read without starting a program: on a busy machine each start takes long.
is_alive() {
  local stat
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  stat=${stat##*) }
  [ -n "$stat" ] && [ "${stat%% *}" != Z ]
}

# stop_programs <pid>...: SIGTERM to each, then SIGKILL to those still there after 5 s.
stop_programs() {
  local pids=() pid
  for pid in "$@"; do [ -n "$pid" ] && pids+=("$pid"); done
  [ ${#pids[@]} -gt 0 ] || return 0
  kill -TERM "${pids[@]}" 2>/dev/null || true
  # Five seconds by the clock (in microseconds), however slowly the loop turns.
  local deadline=$((${EPOCHREALTIME/[.,]/} + 5000000))
  while :; do
    local left=()
    for pid in "${pids[@]}"; do if is_alive "$pid"; then left+=("$pid"); fi; done
    pids=("${left[@]}")
    [ ${#pids[@]} -gt 0 ] && [ "${EPOCHREALTIME/[.,]/}" -lt "$deadline" ] || break
    sleep 0.1
  done
  [ ${#pids[@]} -eq 0 ] || kill -KILL "${pids[@]}" 2>/dev/null || true
  # Reaps those that are this shell's children.
  for pid in "$@"; do wait "$pid" 2>/dev/null || true; done
}

# resources_for_webservice <folder> <build>: a copy of the brands' resources whose
# service addresses name the port the stand-in listens on; prints the copy's folder.
resources_for_webservice() {
  local copy=$1/resources build=$2 brand
  # The copy is removed first: only ever inside an existing sandbox named by its full path.
  case $1 in
    /?*) [ -d "$1" ] || { echo "resources_for_webservice: no sandbox folder $1" >&2; return 1; } ;;
    *) echo "resources_for_webservice: the sandbox folder '$1' is not an absolute path" >&2; return 1 ;;
  esac
  rm -rf "$copy"
  cp -r "$build/resources" "$copy"
  for brand in Tarnix Quellon; do
    sed -i "s|https://127.0.0.1:47443|https://127.0.0.1:$webservice_port|g" "$copy/$brand/Localizable.plist"
  done
  echo "$copy"
}

# sandbox_programs <folder> <kind>: the ids of this user's programs of one kind ("monitor",
# "daemon" or "webservice") that carry the sandbox's mark.
sandbox_programs() {
  local sandbox=$1 kind=$2 folder name program
  for folder in /proc/[0-9]*; do
    [ -O "$folder" ] || continue
    # The short name (cut to 15 characters) is read without starting a program: a busy
    # machine has hundreds of processes, and one readlink each took many seconds.
    read -r name 2>/dev/null <"$folder/comm" || continue
    case $kind.$name in monitor.TarnixVidezudMo* | monitor.QuellonVidezudM* | daemon.txdaemon | webservice.txwebservice) ;; *) continue ;; esac
    program=$(readlink "$folder/exe" 2>/dev/null) || continue
    program=${program% (deleted)}
    case $kind.${program##*/} in monitor.TarnixVidezudMonitor | monitor.QuellonVidezudMonitor | daemon.txdaemon | webservice.txwebservice) ;; *) continue ;; esac
    is_alive "${folder#/proc/}" || continue
    if grep -qzxF "TX_RUN_SANDBOX=$sandbox" "$folder/environ" 2>/dev/null; then
      echo "${folder#/proc/}"
    fi
  done
}

# sandbox_daemon_brands <folder>: the brands whose daemon of the sandbox runs, one a line.
sandbox_daemon_brands() {
  local pid
  for pid in $(sandbox_programs "$1" daemon); do
    tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | sed -n '/^--brand$/{n;p;}'
  done
}

# stop_sandbox <folder>: ends the sandbox's monitors, daemon and web service (SIGTERM, then
# SIGKILL after 5 s); the web service always, whatever the others do.
stop_sandbox() {
  local sandbox=$1
  # shellcheck disable=SC2046 # one id a word
  stop_programs $(sandbox_programs "$sandbox" monitor) $(sandbox_programs "$sandbox" daemon) \
    $(sandbox_programs "$sandbox" webservice)
}

# watch_sandbox <folder>: waits until no monitor of the sandbox runs (the user quit it from
# its menu, or a stop), then stops the sandbox's daemon and web service.
watch_sandbox() {
  local sandbox=$1
  while [ -n "$(sandbox_programs "$sandbox" monitor)" ]; do sleep 0.5; done
  stop_sandbox "$sandbox"
}

# keep_running <folder>: what the script started runs on after it ends, until the monitor
# is quit or `scripts/run stop` is given; a watcher in a session of its own stops the rest.
keep_running() {
  local sandbox=$1 here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  for _ in $(seq 100); do [ -n "$(sandbox_programs "$sandbox" monitor)" ] && break; sleep 0.1; done
  setsid bash -c 'source "$1/sandbox.sh"; watch_sandbox "$2"' watch "$here" "$sandbox" \
    </dev/null >"$sandbox/watcher.out" 2>&1 &
  tx_exit_functions=()
  trap - EXIT
}

# run_sandbox <folder> <build> <client>...: whatever of the sandbox's web service, daemons and tray
# monitor does not run (one that died, say), then the client in the foreground; they stay when it ends.
run_sandbox() {
  local sandbox=$1 build=$2 brand running started=()
  local missing_daemons=()
  shift 2
  enter_sandbox "$sandbox"
  if [ -n "$(sandbox_programs "$sandbox" webservice)" ]; then
    webservice_port=$(sed -n 's|^webservice https://127.0.0.1:\([0-9]*\).*|\1|p' "$sandbox/webservice/service.out" 2>/dev/null)
  else
    start_webservice "$sandbox" "$build" "${TX_WEBSERVICE_PORT:-47443}"
    started+=("web service")
  fi
  running=$(sandbox_daemon_brands "$sandbox")
  for brand in "${tx_brands[@]}"; do
    grep -qx "$brand" <<<"$running" || missing_daemons+=("$brand")
  done
  if [ ${#missing_daemons[@]} -gt 0 ]; then
    start_daemon "$sandbox" "$build" "${missing_daemons[@]}"
    started+=("daemon of ${missing_daemons[*]}")
  fi
  if [ -z "$(sandbox_programs "$sandbox" monitor)" ]; then
    start_monitor "$sandbox" "$build"
    started+=(monitor)
  fi
  if [ ${#started[@]} -gt 0 ]; then
    keep_running "$sandbox"
    echo "started: $(IFS=,; echo "${started[*]}" | sed 's/,/, /g')"
  else
    echo "the sandbox's web service, daemons and monitor run already"
  fi
  echo "sandbox: $sandbox (backup drive: $sandbox/volumes/BackupDrive)"
  echo "web service: https://127.0.0.1:${webservice_port:-?} (accounts: $sandbox/webservice/accounts.json)"
  echo "log in as \"demo\" with the password \"demo password\""
  echo "the tray monitor, the backup daemon and the web service run on when the window closes:"
  echo "quit the monitor from its menu, or run: scripts/run stop${sandbox:+ \"$sandbox\"}"
  "$@"
}

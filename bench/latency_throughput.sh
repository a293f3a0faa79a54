#!/usr/bin/env bash
# Picture throughput over a real round trip: quillmoth-cli at its default against wget -i,
# wget2 --max-threads=8, aria2c -j8 and curl --parallel --parallel-max 8 on the same picture
# addresses, mix by mix, in interleaved rounds (the order of the programs turns every round).
#
#   sudo bash bench/latency_throughput.sh [path/to/quillmoth-cli]
#
# Settings: ROUNDS (default 3), PAGES (result pages of 60 pictures per run; default 5), MIXES
# (default below; a key is RTT-SCHEME-HOSTS[-SIZE]: 20 or 80 ms, http or https, 1 or 20 picture
# hosts, 20k or 200k pictures), KEEP=1 (keep the work folder and the namespaces).
#
# Needs root (network namespaces) and installs what it lacks itself: vde-switch, vde-wirefilter
# (this kernel has no netem), wget2, aria2, nginx. Nothing here is part of the test run.
#
# The network: a client namespace and a server namespace, joined by two delaying links, one per
# round trip (20 ms and 80 ms). Each link is a tap on a vde hub, wirefilter (-d half the round
# trip, both directions) and a second tap, each tap bridged with a veth of one side, all of it in
# a third namespace. The routes use cubic (the machine defaults to BBR, whose pacing adds a round
# trip). The server namespace runs nginx on 20 addresses of each link: HTTP/1.1 on port 80
# (20 KB) and 8080 (200 KB), HTTPS with HTTP/2 offered by ALPN on 443 and 8443, TLS 1.3 with a
# certificate made for the run and trusted by every program (SSL_CERT_FILE, --ca-certificate,
# --cacert). The engine simulator runs in the client namespace on its loopback: its pages come
# at once, its picture links point across the link.
#
# Every figure comes from the same rounds: the ratio is quillmoth-cli's pictures per second over
# the best peer's of that round (min / median / max over the rounds); pictures per second and CPU
# per picture (user + system, from /usr/bin/time -v) are medians.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cli="$(realpath "${1:-$here/build/release/bin/quillmoth-cli}")"
rounds="${ROUNDS:-3}"
pages="${PAGES:-5}"
mixes="${MIXES-20-https-1 20-https-20 20-http-1 80-https-1 20-https-1-200k 80-https-1-200k}"
per_page=60
peers=(wget wget2 aria2c curl)

fail() { echo "$*" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || fail "run as root: network namespaces are made"
[ -x "$cli" ] || fail "quillmoth-cli not found at $cli (pass its path)"
missing=()
for pair in vde_switch:vde-switch wirefilter:vde-wirefilter wget2:wget2 aria2c:aria2 \
    nginx:nginx wget:wget curl:curl; do
    command -v "${pair%%:*}" >/dev/null || [ -x "/usr/sbin/${pair%%:*}" ] || missing+=("${pair#*:}")
done
[ -x /usr/bin/time ] || missing+=(time)
if [ "${#missing[@]}" -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" >/dev/null
fi
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY SSL_CERT_DIR

work="$(mktemp -d /tmp/quillmoth_latency.XXXXXX)"
chmod 755 "$work"
tag="qm$$"
wire="${tag}w" client="${tag}c" server="${tag}s"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    if [ -z "${KEEP:-}" ]; then
        for pidfile in "$work"/vde*.pid; do
            [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null || true
        done
        # Each wirefilter runs in a process group of its own, with its feeding sleep.
        for pidfile in "$work"/wirefilter*.pid; do
            [ -f "$pidfile" ] && kill -- "-$(cat "$pidfile")" 2>/dev/null || true
        done
        for ns in "$client" "$server" "$wire"; do ip netns del "$ns" 2>/dev/null || true; done
        rm -rf "$work"
    fi
}
trap cleanup EXIT
trap "exit 130" INT TERM HUP PIPE
in_wire() { ip netns exec "$wire" "$@"; }
in_client() { ip netns exec "$client" "$@"; }
in_server() { ip netns exec "$server" "$@"; }

# ---- the network ---------------------------------------------------------------------------
ip netns add "$wire"
ip netns add "$client"
ip netns add "$server"
for ns in "$wire" "$client" "$server"; do ip -n "$ns" link set lo up; done
# link RTT: the 10.77.RTT.0/24 network, client .1, server .10 to .29, delayed by RTT ms.
link() {
    local rtt="$1" k
    ip -n "$wire" link add "c$rtt" type veth peer name "eth$rtt" netns "$client"
    ip -n "$wire" link add "s$rtt" type veth peer name "eth$rtt" netns "$server"
    in_wire ip tuntap add dev "ta$rtt" mode tap
    in_wire ip tuntap add dev "tb$rtt" mode tap
    in_wire ip link add "bc$rtt" type bridge
    in_wire ip link add "bs$rtt" type bridge
    in_wire ip link set "c$rtt" master "bc$rtt"
    in_wire ip link set "ta$rtt" master "bc$rtt"
    in_wire ip link set "s$rtt" master "bs$rtt"
    in_wire ip link set "tb$rtt" master "bs$rtt"
    for dev in "c$rtt" "s$rtt" "ta$rtt" "tb$rtt" "bc$rtt" "bs$rtt"; do
        in_wire ip link set "$dev" up
    done
    mkdir -p "$work/vde$rtt"
    in_wire vde_switch --daemon --hub --tap "ta$rtt" --sock "$work/vde$rtt" \
        --pidfile "$work/vde$rtt.pid" </dev/null >"$work/vde$rtt.log" 2>&1
    in_wire setsid -f sh -c "echo \$\$ >$work/wirefilter$rtt.pid; sleep infinity |
        wirefilter -v $work/vde$rtt:tap://tb$rtt -d $((rtt / 2))" </dev/null \
        >"$work/wirefilter$rtt.log" 2>&1
    ip -n "$client" addr add "10.77.$rtt.1/24" dev "eth$rtt"
    ip -n "$client" link set "eth$rtt" up
    for k in $(seq 10 29); do ip -n "$server" addr add "10.77.$rtt.$k/24" dev "eth$rtt"; done
    ip -n "$server" link set "eth$rtt" up
    ip -n "$client" route replace "10.77.$rtt.0/24" dev "eth$rtt" congctl cubic
    ip -n "$server" route replace "10.77.$rtt.0/24" dev "eth$rtt" congctl cubic
}
link 20
link 80
sleep 1

# ---- the pictures, the certificate, nginx --------------------------------------------------
picture() { { printf '\xFF\xD8\xFF\xE0'; head -c $(($1 - 4)) /dev/urandom; } >"$2"; }
mkdir -p "$work/pictures"
picture 20480 "$work/pictures/20k.jpg"
picture 204800 "$work/pictures/200k.jpg"
chmod -R a+rX "$work/pictures"
san="$(for rtt in 20 80; do for k in $(seq 10 29); do printf 'IP:10.77.%s.%s,' "$rtt" "$k"; done; done)"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
    -subj /CN=quillmoth-bench -addext "subjectAltName=${san%,}" -keyout "$work/key.pem" \
    -out "$work/cert.pem" >/dev/null 2>&1
chmod 644 "$work/key.pem"
mkdir -p "$work/nginx/logs"
pictures_at() { echo "location /pic/ { root $work/pictures; try_files /$1 =404; }"; }
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 4;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections 4096; }
http {
    access_log off;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    default_type image/jpeg;
    sendfile on;
    keepalive_requests 1000000;
    keepalive_timeout 300s;
    ssl_certificate $work/cert.pem;
    ssl_certificate_key $work/key.pem;
    ssl_protocols TLSv1.2 TLSv1.3;
    ssl_session_cache shared:TLS:10m;
    server { listen 80; $(pictures_at 20k.jpg) }
    server { listen 8080; $(pictures_at 200k.jpg) }
    server { listen 443 ssl http2; $(pictures_at 20k.jpg) }
    server { listen 8443 ssl http2; $(pictures_at 200k.jpg) }
}
CONF
# Started without a wrapper, so that $! is the server itself (ip netns exec execs it).
ip netns exec "$server" "$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" \
    -g 'daemon off;' 2>"$work/nginx/logs/stderr" &
pids+=($!)
for _ in $(seq 100); do
    in_client curl -s -o /dev/null "http://10.77.20.10/pic/x.jpg" && break
    sleep 0.1
done
# The round trip as a client sees it: TCP's connect time on a fresh connection.
for rtt in 20 80; do
    measured="$(for _ in 1 2 3 4 5; do
        in_client curl -s -o /dev/null -w '%{time_connect}\n' "http://10.77.$rtt.10/pic/x.jpg"
    done | sort -g | head -1)"
    awk -v t="$measured" 'BEGIN { exit !(t > 0) }' || fail "the $rtt ms link does not carry packets"
    echo "link $rtt ms: measured round trip $(awk -v t="$measured" 'BEGIN { printf "%.1f", t * 1000 }') ms"
done

# ---- one run of each program ---------------------------------------------------------------
now() { date +%s.%N; }
cpu_of() { awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.4f", s }' "$1"; }

# bases RTT SCHEME HOSTS SIZE: the picture servers of a mix.
bases() {
    local port k
    case "$2-$4" in
        http-20k) port=80 ;; http-200k) port=8080 ;; https-20k) port=443 ;; *) port=8443 ;;
    esac
    for k in $(seq 10 $((9 + $3))); do printf '%s://10.77.%s.%s:%s\n' "$2" "$1" "$k" "$port"; done
}

# simulator_for BASES: the engine simulator in the client namespace; its base URL into sim_url.
simulator_for() {
    local list
    list="$(paste -sd, "$1")"
    rm -f "$work/sim.ready"
    ip netns exec "$client" python3 -B "$here/tools/engine_simulator/engine_simulator.py" \
        --pages "$pages" \
        --pictures-per-page "$per_page" --max-seconds 3600 --ready-file "$work/sim.ready" \
        --picture-base "$list" >"$work/sim.out" 2>"$work/sim.err" &
    sim_pid=$!
    pids+=($sim_pid)
    for _ in $(seq 200); do [ -s "$work/sim.ready" ] && break; sleep 0.1; done
    [ -s "$work/sim.ready" ] || { cat "$work/sim.err" >&2; fail "the simulator did not start"; }
    sim_url="$(awk '{print $2}' "$work/sim.ready")"
}

# url_list BASES: the addresses Baidu's pages offer, in order.
url_list() {
    awk -v pages="$pages" -v per="$per_page" 'NR == FNR { base[++n] = $0; next } END {
        for (p = 1; p <= pages; ++p)
            for (i = 1; i <= per; ++i)
                printf "%s/pic/baidu/page%d-%d.jpg\n", base[((p - 1) * per + i - 1) % n + 1], p, i
    }' "$1" /dev/null
}

# run PROGRAM OUT: one run; prints "seconds cpu saved".
run() {
    local program="$1" out="$2" start end saved
    rm -rf "$out"
    mkdir -p "$out"
    start="$(now)"
    case "$program" in
        quillmoth-cli)
            in_client env SSL_CERT_FILE="$work/cert.pem" QUILLMOTH_BAIDU_HOST="$sim_url" \
                /usr/bin/time -v -o "$out.time" "$cli" --dir "$out" --engines baidu \
                --keyword 树莓派 >"$out.log" ;;
        wget) in_client /usr/bin/time -v -o "$out.time" wget -q \
            --ca-certificate="$work/cert.pem" -i "$work/urls" -P "$out" || true ;;
        wget2) in_client /usr/bin/time -v -o "$out.time" wget2 -q --max-threads=8 \
            --ca-certificate="$work/cert.pem" -i "$work/urls" -P "$out" || true ;;
        aria2c) in_client /usr/bin/time -v -o "$out.time" aria2c -q -j8 \
            --ca-certificate="$work/cert.pem" -i "$work/urls" -d "$out" || true ;;
        curl) (cd "$out" && in_client /usr/bin/time -v -o "$out.time" curl -s --parallel \
            --parallel-max 8 --no-progress-meter --cacert "$work/cert.pem" --remote-name-all \
            $(cat "$work/urls") >/dev/null 2>&1) || true ;;
    esac
    end="$(now)"
    if [ "$program" = quillmoth-cli ]; then
        saved="$(grep -c '成功!$' "$out.log" || true)"
    else
        saved="$(find "$out" -type f | wc -l)"
    fi
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')" \
        "$(cpu_of "$out.time")" "$saved"
    rm -rf "$out"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

table="$work/table"
{
    printf '| mix | ratio to the best peer min / median / max | pictures/s: quillmoth-cli'
    for peer in "${peers[@]}"; do printf ' / %s' "$peer"; done
    printf ' | CPU µs per picture: quillmoth-cli'
    for peer in "${peers[@]}"; do printf ' / %s' "$peer"; done
    printf ' |\n|---|---|---|---|\n'
} >"$table"

# mix KEY: every program, ROUNDS interleaved rounds.
mix() {
    local key="$1" rtt scheme hosts size programs round i p line pictures
    IFS=- read -r rtt scheme hosts size <<<"$key"
    size="${size:-20k}"
    bases "$rtt" "$scheme" "$hosts" "$size" >"$work/bases"
    url_list "$work/bases" >"$work/urls"
    pictures=$((pages * per_page))
    simulator_for "$work/bases"
    programs=(quillmoth-cli "${peers[@]}")
    : >"$work/rounds"
    for program in "${programs[@]}"; do run "$program" "$work/warm" >/dev/null; done
    for round in $(seq "$rounds"); do
        line=""
        for i in $(seq 0 $((${#programs[@]} - 1))); do
            p="${programs[$(((i + round) % ${#programs[@]}))]}"
            result="$(run "$p" "$work/out")"
            read -r _ _ saved <<<"$result"
            [ "$saved" -eq "$pictures" ] || echo "$key: $p saved $saved of $pictures" >&2
            echo "$round $p $result" >>"$work/rounds"
        done
    done
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    # rate ROUND PROGRAM, cpu_us ROUND PROGRAM
    rate() { awk -v r="$1" -v p="$2" -v n="$pictures" '$1 == r && $2 == p { print n / $3 }' "$work/rounds"; }
    ratios="$(for round in $(seq "$rounds"); do
        best=0
        for peer in "${peers[@]}"; do
            v="$(rate "$round" "$peer")"
            best="$(awk -v a="$best" -v b="$v" 'BEGIN { print (b > a) ? b : a }')"
        done
        awk -v a="$(rate "$round" quillmoth-cli)" -v b="$best" 'BEGIN { printf "%.3f\n", a / b }'
    done)"
    {
        printf '| %s ms, %s, %s host(s), %s | %.2f / %.2f / %.2f |' "$rtt" "$scheme" "$hosts" \
            "$size" "$(echo "$ratios" | sort -g | head -1)" "$(echo "$ratios" | median)" \
            "$(echo "$ratios" | sort -g | tail -1)"
        sep=" "
        for p in "${programs[@]}"; do
            printf '%s%.0f' "$sep" "$(awk -v p="$p" -v n="$pictures" '$2 == p { print n / $3 }' "$work/rounds" | median)"
            sep=" / "
        done
        printf ' |'
        sep=" "
        for p in "${programs[@]}"; do
            printf '%s%.0f' "$sep" "$(awk -v p="$p" -v n="$pictures" '$2 == p { printf "%.1f\n", $4 * 1e6 / n }' "$work/rounds" | median)"
            sep=" / "
        done
        printf ' |\n'
    } | tee -a "$table"
}

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
for key in $mixes; do mix "$key"; done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
cat "$table"

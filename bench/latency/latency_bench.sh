#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Picture throughput over a real round trip: quillmoth-cli against wget -i,
# wget2 --max-threads=8, aria2c -j8 and curl --parallel --parallel-max 8 on the same picture
# addresses, mix by mix, in interleaved rounds (the order of the programs turns every round).
#
#   bash bench/latency/latency_bench.sh path/to/quillmoth-cli [quillmoth-cli options...]
#
# The options after the path go to every quillmoth-cli run (e.g. --parallel 8).
# Settings: ROUNDS (default 3), PAGES (result pages of 60 pictures per run; default 4), MIXES
# (default all sixteen; a key is RTT-SCHEME-HOSTS-SIZE: 20 or 80 ms, http or https, 1 or 20
# picture hosts, 20k or 200k pictures), PEER_TIMEOUT (seconds one run may take; default 900),
# KEEP=1 (keep the work folder).
#
# Needs root (network namespaces) and installs what it lacks with apt-get: vde-switch and
# vde-wirefilter (this kernel has no netem), wget2, aria2, iputils-ping, time. Nothing here is
# part of the test run.
#
# The network (delay_network.sh): a server namespace and one client namespace per round trip,
# each client behind a delaying link (wirefilter between two taps). Every address is inside
# those namespaces. The server runs nginx on 20 addresses: HTTP/1.1 on port 80 (20 KB) and
# 8080 (200 KB); HTTPS on 443 and 8443 with HTTP/2 offered by ALPN, TLS 1.2 and 1.3, a session
# cache and tickets, and a certificate signed by a CA made for the run, which every program
# trusts alone (SSL_CERT_FILE, --ca-certificate, --cacert). The engine simulator runs in the
# client namespace on its loopback, so its result pages come at once and only the pictures cross
# the link, as they do for the peers, which get the pages' picture addresses as a list.
#
# Every figure comes from the same rounds. Ratios are quillmoth-cli's pictures per second over a
# peer's in the same round (min / median / max over the rounds), over each peer and over the
# best of wget2, aria2c and curl in that round; pictures per second and CPU per picture
# (user + system, from /usr/bin/time -v) are medians. The round trip is ping's median while
# quillmoth-cli's warm-up run loads the link.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
[ $# -ge 1 ] || { echo "usage: $0 path/to/quillmoth-cli [options...]" >&2; exit 2; }
cli="$(realpath "$1")"
shift
cli_options=("$@")
rounds="${ROUNDS:-3}"
pages="${PAGES:-4}"
all_mixes=""
for rtt in 20 80; do for scheme in https http; do for hosts in 1 20; do for size in 20k 200k; do
    all_mixes+="$rtt-$scheme-$hosts-$size "
done; done; done; done
mixes="${MIXES:-$all_mixes}"
peer_timeout="${PEER_TIMEOUT:-900}"
per_page=60
programs=(quillmoth-cli wget wget2 aria2c curl)
peers=(wget wget2 aria2c curl)
best_peers=(wget2 aria2c curl)  # the goal's peers: wget -i fetches one picture at a time

fail() { echo "$*" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || fail "run as root: network namespaces are made"
[ -x "$cli" ] || fail "quillmoth-cli not found at $cli"
[ "$rounds" -ge 1 ] && [ "$pages" -ge 1 ] || fail "ROUNDS and PAGES must be at least 1"
missing=()
for pair in vde_switch:vde-switch wirefilter:vde-wirefilter wget2:wget2 aria2c:aria2 \
    ping:iputils-ping nginx:nginx wget:wget curl:curl openssl:openssl; do
    command -v "${pair%%:*}" >/dev/null || [ -x "/usr/sbin/${pair%%:*}" ] || missing+=("${pair#*:}")
done
[ -x /usr/bin/time ] || missing+=(time)
if [ "${#missing[@]}" -gt 0 ]; then
    echo "installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" >/dev/null
fi
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"
# Every program goes straight to the server and trusts the run's CA alone.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY SSL_CERT_DIR

work="$(mktemp -d /tmp/quillmoth_latency_bench.XXXXXX)"
chmod 755 "$work"  # nginx's workers may run as another user
net_id="qlat$$"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    network_down
    [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
trap "exit 130" INT TERM HUP
# shellcheck source=bench/bench_lib.sh
source "$here/bench/bench_lib.sh"
# shellcheck source=bench/latency/delay_network.sh
source "$here/bench/latency/delay_network.sh"

# ---- the network ---------------------------------------------------------------------------
network_up
for key in $mixes; do
    rtt="${key%%-*}"
    [[ "$rtt" =~ ^[0-9]+$ ]] && [ "$rtt" -ge 2 ] && [ "$rtt" -le 154 ] || fail "bad mix $key"
    [ -e "/run/netns/$(ns_client "$rtt")" ] || client_link "$rtt"
done
for rtt in "${client_links[@]}"; do echo "link $rtt ms: idle round trip $(round_trip "$rtt") ms"; done

# ---- the pictures, the certificates, nginx -------------------------------------------------
mkdir -p "$work/pictures" "$work/home"
picture 20480 "$work/pictures/20k.jpg"
picture 204800 "$work/pictures/200k.jpg"
chmod -R a+rX "$work/pictures"
san="IP:$pages_address$(printf ',IP:%s' "${picture_addresses[@]}")"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=quillmoth latency bench CA" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
    -keyout "$work/ca.key" -out "$work/ca.pem" >/dev/null 2>&1
openssl req -newkey rsa:2048 -nodes -subj "/CN=$pages_address" -keyout "$work/key.pem" \
    -out "$work/server.csr" >/dev/null 2>&1
printf 'subjectAltName=%s\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' "$san" \
    >"$work/server.ext"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
    -CAcreateserial -days 2 -extfile "$work/server.ext" -out "$work/cert.pem" >/dev/null 2>&1
chmod 644 "$work/key.pem"
mkdir -p "$work/nginx/logs"
{
    nginx_head "$work/cert.pem" "$work/key.pem"
    cat <<CONF
    server { listen 80; $(pictures_at 20k.jpg) }
    server { listen 8080; $(pictures_at 200k.jpg) }
    server { listen 443 ssl http2; $(pictures_at 20k.jpg) }
    server { listen 8443 ssl http2; $(pictures_at 200k.jpg) }
}
CONF
} >"$work/nginx/nginx.conf"
ip netns exec "$(ns_server)" "$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" \
    -g 'daemon off;' 2>"$work/nginx/logs/stderr" &
pids+=($!)
probe_rtt="${client_links[0]}"
for _ in $(seq 100); do
    ip netns exec "$(ns_client "$probe_rtt")" curl -s -f -o /dev/null --cacert "$work/ca.pem" \
        "https://${picture_addresses[0]}/pic/x.jpg" && break
    sleep 0.1
done

# ---- one run of each program ---------------------------------------------------------------
# bases SCHEME HOSTS SIZE: the picture servers of a mix.
bases() {
    local port
    case "$1-$3" in
        http-20k) port=80 ;; http-200k) port=8080 ;; https-20k) port=443 ;; https-200k) port=8443 ;;
        *) fail "no server for $1 $3" ;;
    esac
    printf "$1://%s:$port\n" "${picture_addresses[@]:0:$2}"
}

# run PROGRAM RTT OUT: one run in that client's namespace; prints "seconds cpu saved".
run() {
    local program="$1" out="$3" start end saved
    local in_client=(ip netns exec "$(ns_client "$2")" env HOME="$work/home")
    local timed=(timeout -k 5 "$peer_timeout" /usr/bin/time -v -o "$out.time")
    rm -rf "$out"
    mkdir -p "$out"
    start="$(now)"
    case "$program" in
        quillmoth-cli)
            "${in_client[@]}" SSL_CERT_FILE="$work/ca.pem" QUILLMOTH_BAIDU_HOST="$sim_url" \
                "${timed[@]}" "$cli" --dir "$out" --engines baidu --keyword 树莓派 \
                "${cli_options[@]}" >"$out.log" 2>&1 || true ;;
        wget) "${in_client[@]}" "${timed[@]}" wget -q --ca-certificate="$work/ca.pem" \
            -i "$work/urls" -P "$out" || true ;;
        wget2) "${in_client[@]}" "${timed[@]}" wget2 -q --max-threads=8 \
            --ca-certificate="$work/ca.pem" -i "$work/urls" -P "$out" || true ;;
        aria2c) "${in_client[@]}" "${timed[@]}" aria2c -q -j8 --ca-certificate="$work/ca.pem" \
            -i "$work/urls" -d "$out" || true ;;
        curl) "${in_client[@]}" "${timed[@]}" curl -s --parallel --parallel-max 8 \
            --cacert "$work/ca.pem" --output-dir "$out" --remote-name-all -K "$work/curl.urls" \
            2>"$out.err" || true ;;
    esac
    end="$(now)"
    if [ "$program" = quillmoth-cli ]; then
        saved="$(grep -c '成功!$' "$out.log" || true)"
    else
        saved="$(find "$out" -type f -size +0 | wc -l)"
    fi
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')" \
        "$(cpu_of "$out.time")" "$saved"
    rm -rf "$out"
}

# ---- the mixes -----------------------------------------------------------------------------
table_rates="$work/table_rates" table_ratios="$work/table_ratios" table_cpu="$work/table_cpu"
{
    printf '| mix | round trip under load, ms | ratio to the best peer, min / median / max | goal |'
    printf ' pictures/s: %s |' "${programs[@]}"
    printf '\n|---|---|---|---|---|---|---|---|---|\n'
} >"$table_rates"
{
    printf '| mix |'
    printf ' over %s, min / median / max |' "${peers[@]}"
    printf '\n|---|---|---|---|---|\n'
} >"$table_ratios"
{
    printf '| mix |'
    printf ' CPU µs per picture: %s |' "${programs[@]}"
    printf ' goal: at most wget2 |\n|---|---|---|---|---|---|---|\n'
} >"$table_cpu"

# The columns of $work/rounds: round program seconds cpu saved.
rate() { awk -v r="$1" -v p="$2" '$1 == r && $2 == p { print ($3 > 0) ? $5 / $3 : 0 }' "$work/rounds"; }
spread() { local v; v="$(cat)"; printf '%.2f / %.2f / %.2f' "$(min_of <<<"$v")" "$(median <<<"$v")" "$(max_of <<<"$v")"; }
# ratios_over PEER...: per round, quillmoth-cli's rate over the best of the peers named.
ratios_over() {
    local round peer best v
    for round in $(seq "$rounds"); do
        best=0
        for peer in "$@"; do
            v="$(rate "$round" "$peer")"
            best="$(awk -v a="$best" -v b="$v" 'BEGIN { print (b > a) ? b : a }')"
        done
        awk -v a="$(rate "$round" quillmoth-cli)" -v b="$best" \
            'BEGIN { printf "%.4f\n", (b > 0) ? a / b : 0 }'
    done
}
median_of() {  # median_of PROGRAM rate|cpu
    awk -v p="$1" -v f="$2" '$2 == p && $5 > 0 {
        if (f == "rate") print $5 / $3; else printf "%.1f\n", $4 * 1e6 / $5 }' "$work/rounds" | median
}

# mix KEY: a warm-up run, then ROUNDS interleaved rounds.
mix() {
    local key="$1" rtt scheme hosts size round i p result saved pictures name loaded
    IFS=- read -r rtt scheme hosts size <<<"$key"
    pictures=$((pages * per_page))
    name="$rtt ms, $scheme, $hosts host$([ "$hosts" -eq 1 ] || echo s), $pictures × ${size/k/ KB}"
    bases "$scheme" "$hosts" "$size" >"$work/bases"
    # shellcheck disable=SC2046
    url_list baidu "$pages" $(cat "$work/bases") >"$work/urls"
    sed 's/.*/url = "&"/' "$work/urls" >"$work/curl.urls"
    simulator_runner=(ip netns exec "$(ns_client "$rtt")")
    simulator "sim-$key" "$pages" --picture-base "$(paste -sd, "$work/bases")"
    sim_url="$(cat "$work/sim-$key.url")"
    round_trip "$rtt" 20 >"$work/loaded_rtt" &
    local ping_pid=$!
    run quillmoth-cli "$rtt" "$work/warm" >/dev/null  # also the first handshakes, the file cache
    wait "$ping_pid" || true
    loaded="$(cat "$work/loaded_rtt")"
    : >"$work/rounds"
    for round in $(seq "$rounds"); do
        for i in $(seq 0 $((${#programs[@]} - 1))); do
            p="${programs[$(((i + round) % ${#programs[@]}))]}"
            result="$(run "$p" "$rtt" "$work/out")"
            read -r _ _ saved <<<"$result"
            [ "$saved" -eq "$pictures" ] || echo "warning: $key round $round: $p saved $saved of $pictures" >&2
            echo "$round $p $result" >>"$work/rounds"
        done
    done
    kill "${pids[-1]}" 2>/dev/null || true  # the mix's simulator
    cp "$work/rounds" "$work/rounds-$key"
    {
        printf '| %s | %s | %s | ≥ 1.0 |' "$name" "$loaded" "$(ratios_over "${best_peers[@]}" | spread)"
        for p in "${programs[@]}"; do printf ' %.1f |' "$(median_of "$p" rate)"; done
        printf '\n'
    } | tee -a "$table_rates"
    {
        printf '| %s |' "$name"
        for p in "${peers[@]}"; do printf ' %s |' "$(ratios_over "$p" | spread)"; done
        printf '\n'
    } >>"$table_ratios"
    {
        printf '| %s |' "$name"
        for p in "${programs[@]}"; do printf ' %.0f |' "$(median_of "$p" cpu)"; done
        awk -v a="$(median_of quillmoth-cli cpu)" -v b="$(median_of wget2 cpu)" \
            'BEGIN { printf " %s |\n", (a <= b) ? "met" : sprintf("not met (%.1f×)", a / b) }'
    } >>"$table_cpu"
}

echo "quillmoth-cli: $cli ${cli_options[*]}"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
for key in $mixes; do mix "$key"; done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "Pictures per second (medians) and quillmoth-cli's ratio to the best peer of each round:"
cat "$table_rates"
echo
echo "quillmoth-cli's pictures per second over each peer's:"
cat "$table_ratios"
echo
echo "CPU per picture (user + system, medians):"
cat "$table_cpu"

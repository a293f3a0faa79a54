#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Picture throughput of whole quillmoth-cli runs against `wget -i` over the same picture
# addresses, mix by mix, in alternating rounds (the order of the two is swapped every round).
#
#   bash bench/harvest_throughput.sh [path/to/quillmoth-cli]
#
# Settings: ROUNDS (rounds per mix, at least 5; default 7), LARGE_ROUNDS (rounds of the
# 40,000-picture mix; default 3), MIXES (the mixes to run, by key; default all), NAMES_LIB (the
# loopback-names library; default beside the program's libraries), KEEP=1 (keep the work folder),
# HOLD=1 (start the servers, print how to reach them and keep them until interrupted, for
# profiling by hand).
#
# The engine simulator builds the result pages; nginx on loopback, with a configuration of its
# own in a temporary folder, serves every picture from one file in memory and passes the page
# requests on to the simulator, caching them after a warm-up run, so that neither the picture
# server nor the page server is the bottleneck. wget gets the same picture addresses as the
# harvest, one `wget -i` per engine (in parallel for four engines).
#
# Host names: the many-hosts mixes put the pictures on 49 names, 127-0-0-2.loopback.test to
# 127-0-0-50.loopback.test, each its own loopback address (Linux routes all of 127.0.0.0/8 to the
# loopback device) on which nginx listens. The names are answered by a library preloaded into
# both programs (testing/loopback_names.cpp: getaddrinfo answers them itself, every other name
# goes to the C library), so nothing in /etc/hosts or the system's resolver is touched and no
# name ever reaches a name server. Each program thus pays one lookup per name it has not cached.
#
# HTTPS: nginx serves the pictures over TLS 1.3 (HTTP/1.1) with a certificate made for the run,
# trusted through SSL_CERT_FILE by quillmoth-cli and --ca-certificate by wget (GnuTLS); it keeps
# sessions for resumption (a cache and tickets) as public servers do.
#
# Every figure comes from the same rounds: the ratio is wget's time over quillmoth-cli's (pictures
# per second of quillmoth-cli over wget's; above 1 is faster), min / median / max over the
# rounds; pictures per second are medians; CPU per picture (user + system, all four wgets
# together) and peak memory (maximum resident set, the four wgets added up) come from
# /usr/bin/time -v, medians over the rounds.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cli="$(realpath "${1:-$here/build/release/bin/quillmoth-cli}")"
rounds="${ROUNDS:-7}"
large_rounds="${LARGE_ROUNDS:-3}"
mixes="${MIXES:-one four large one-hosts four-hosts one-tls four-tls huge}"
names_lib="${NAMES_LIB:-$(dirname "$cli")/../lib/libbench_loopback_names.so}"
per_page=60
engines=(baidu bing sogou 360)

fail() { echo "$*" >&2; exit 2; }
[ -x "$cli" ] || fail "quillmoth-cli not found at $cli (pass its path)"
[ -f "$names_lib" ] || fail "the loopback-names library is missing at $names_lib (set NAMES_LIB)"
[ "$rounds" -ge 5 ] || fail "ROUNDS must be at least 5"
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"
[ -x "$nginx_bin" ] || fail "nginx is missing"
command -v wget >/dev/null || fail "wget is missing"
[ -x /usr/bin/time ] || fail "/usr/bin/time is missing (package time)"
# Both programs go straight to loopback and trust the run's certificate alone.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY SSL_CERT_DIR

work="$(mktemp -d /tmp/quillmoth_throughput.XXXXXX)"
chmod 755 "$work"  # nginx's workers may run as another user
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
trap "exit 130" INT TERM
# shellcheck source=bench/bench_lib.sh
source "$here/bench/bench_lib.sh"

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# ---- the pictures, the certificate, the ports ----------------------------------------------
mkdir -p "$work/pictures"
picture 20480 "$work/pictures/20k.jpg"
picture 512000 "$work/pictures/500k.jpg"
chmod -R a+rX "$work/pictures"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" \
    >/dev/null 2>&1
chmod 644 "$work/key.pem"

port_pages="$(free_port)"   # one-host mixes: pages and pictures on one server
port_large="$(free_port)"   # the same with 500 KB pictures
port_hosts_pages="$(free_port)"
port_hosts="$(free_port)"   # the 49 picture hosts
port_tls_pages="$(free_port)"
port_tls="$(free_port)"     # pictures over HTTPS
port_huge="$(free_port)"    # 40,000 pictures
hosts=()
for k in $(seq 2 50); do hosts+=("http://127-0-0-$k.loopback.test:$port_hosts"); done
host_list="$(IFS=,; echo "${hosts[*]}")"

simulator plain 17
simulator large 5
simulator hosts 17 --picture-base "$host_list"
simulator tls 17 --picture-base "https://127.0.0.1:$port_tls"
simulator huge 167

# ---- nginx ---------------------------------------------------------------------------------
mkdir -p "$work/nginx/logs"
{
    nginx_head "$work/cert.pem" "$work/key.pem"
    cat <<CONF
    proxy_cache_path $work/nginx/cache keys_zone=pages:10m;
    server { listen 127.0.0.1:$port_pages; $(pictures_at 20k.jpg) $(pages_from plain) }
    server { listen 127.0.0.1:$port_large; $(pictures_at 500k.jpg) $(pages_from large) }
    server { listen 127.0.0.1:$port_hosts_pages; $(pages_from hosts) }
    server { listen 127.0.0.1:$port_tls_pages; $(pages_from tls) }
    server { listen 127.0.0.1:$port_tls ssl; $(pictures_at 20k.jpg) }
    server { listen 127.0.0.1:$port_huge; $(pictures_at 20k.jpg) $(pages_from huge) }
    server {
CONF
    for k in $(seq 2 50); do echo "        listen 127.0.0.$k:$port_hosts;"; done
    cat <<CONF
        $(pictures_at 20k.jpg)
    }
}
CONF
} >"$work/nginx/nginx.conf"
"$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' \
    2>"$work/nginx/logs/stderr" &
pids+=($!)
for _ in $(seq 100); do
    wget -q -O /dev/null "http://127.0.0.1:$port_pages/pic/baidu/page1-1.jpg" 2>/dev/null && break
    sleep 0.1
done

# ---- one run of each program ---------------------------------------------------------------
# ours OUT PAGES_BASE ENGINES: one harvest; prints "seconds cpu rss_kib saved".
ours() {
    local out="$1" base="$2" list="$3" start end
    mkdir -p "$out"
    start="$(now)"
    SSL_CERT_FILE="$work/cert.pem" LD_PRELOAD="$names_lib" \
        QUILLMOTH_BAIDU_HOST="$base" QUILLMOTH_BING_HOST="$base" QUILLMOTH_SOGOU_HOST="$base" \
        QUILLMOTH_360_HOST="$base" /usr/bin/time -v -o "$out.time" \
        "$cli" --dir "$out" --engines "$list" --keyword 树莓派 >"$out.log"
    end="$(now)"
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')" \
        "$(cpu_of "$out.time")" "$(rss_of "$out.time")" "$(grep -c '成功!$' "$out.log" || true)"
    rm -rf "$out"
}

# peer OUT LISTS...: one wget -i per list, in parallel; prints "seconds cpu rss_kib saved".
peer() {
    local out="$1" start end waits=() cpu=0 rss=0 list
    shift
    mkdir -p "$out"
    start="$(now)"
    for list in "$@"; do
        mkdir -p "$out/$(basename "$list")"
        LD_PRELOAD="$names_lib" /usr/bin/time -v -o "$out.$(basename "$list").time" \
            wget -q --ca-certificate="$work/cert.pem" -i "$list" -P "$out/$(basename "$list")" &
        waits+=($!)
    done
    wait "${waits[@]}"
    end="$(now)"
    for list in "$@"; do
        cpu="$(awk -v a="$cpu" -v b="$(cpu_of "$out.$(basename "$list").time")" \
            'BEGIN { printf "%.4f", a + b }')"
        rss=$((rss + $(rss_of "$out.$(basename "$list").time")))
    done
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')" "$cpu" "$rss" \
        "$(find "$out" -type f | wc -l)"
    rm -rf "$out"
}

# ---- the mixes -----------------------------------------------------------------------------
table="$work/table"
printf '| mix | ratio min / median / max | goal | quillmoth-cli pictures/s | wget pictures/s | CPU µs per picture, quillmoth-cli / wget | peak memory MiB, quillmoth-cli / wget |\n|---|---|---|---|---|---|---|\n' >"$table"

# mix NAME GOAL ROUNDS PAGES PAGES_BASE ENGINE_COUNT PICTURE_BASE...
mix() {
    local name="$1" goal="$2" count="$3" pages="$4" base="$5" n="$6"
    shift 6
    local picked=("${engines[@]:0:$n}") lists=() engine round pictures
    local list_arg
    list_arg="$(IFS=,; echo "${picked[*]}")"
    for engine in "${picked[@]}"; do
        url_list "$engine" "$pages" "$@" >"$work/$engine"
        lists+=("$work/$engine")
    done
    pictures=$((n * pages * per_page))
    # Warm-up: the page cache of nginx, the disk and the TLS certificate's first use.
    ours "$work/run" "$base" "$list_arg" >/dev/null
    peer "$work/peer" "${lists[@]}" >/dev/null
    : >"$work/rounds"
    for round in $(seq "$count"); do
        if [ $((round % 2)) -eq 1 ]; then
            a="$(ours "$work/run" "$base" "$list_arg")"
            b="$(peer "$work/peer" "${lists[@]}")"
        else
            b="$(peer "$work/peer" "${lists[@]}")"
            a="$(ours "$work/run" "$base" "$list_arg")"
        fi
        echo "$a $b" >>"$work/rounds"
        read -r _ _ _ saved_ours <<<"$a"
        read -r _ _ _ saved_peer <<<"$b"
        if [ "$saved_ours" -ne "$pictures" ] || [ "$saved_peer" -ne "$pictures" ]; then
            fail "$name: $pictures pictures offered, quillmoth-cli saved $saved_ours, wget $saved_peer"
        fi
    done
    # Columns of a round: ours seconds cpu rss saved, peer seconds cpu rss saved.
    col() { awk -v c="$1" -v n="$pictures" -v f="$2" '{
        if (f == "ratio") print $5 / $1; else if (f == "rate") print n / $c;
        else if (f == "us") printf "%.1f\n", $c * 1e6 / n; else print $c / 1024 }' "$work/rounds"; }
    printf '| %s | %.2f / %.2f / %.2f | %s | %.0f | %.0f | %.0f / %.0f | %.1f / %.1f |\n' \
        "$name" "$(col 0 ratio | min_of)" "$(col 0 ratio | median)" "$(col 0 ratio | max_of)" \
        "$goal" "$(col 1 rate | median)" "$(col 5 rate | median)" \
        "$(col 2 us | median)" "$(col 6 us | median)" "$(col 3 mib | median)" \
        "$(col 7 mib | median)" | tee -a "$table"
}

if [ -n "${HOLD:-}" ]; then
    cat <<TEXT
Servers are up until Ctrl+C. Page hosts (QUILLMOTH_*_HOST) of the mixes:
  one host:  http://127.0.0.1:$port_pages    500 KB: http://127.0.0.1:$port_large
  49 hosts:  http://127.0.0.1:$port_hosts_pages    HTTPS: http://127.0.0.1:$port_tls_pages
  40,000:    http://127.0.0.1:$port_huge
Preload $names_lib for the host names; trust $work/cert.pem (SSL_CERT_FILE) for HTTPS.
TEXT
    wait
fi
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
for key in $mixes; do
    case "$key" in
        one) mix "1 engine, 1020 × 20 KB" "≥ 1.3" "$rounds" 17 \
            "http://127.0.0.1:$port_pages" 1 "http://127.0.0.1:$port_pages" ;;
        four) mix "4 engines, 4080 × 20 KB" "≥ 1.1" "$rounds" 17 \
            "http://127.0.0.1:$port_pages" 4 "http://127.0.0.1:$port_pages" ;;
        large) mix "1 engine, 300 × 500 KB" "≥ 1.3" "$rounds" 5 \
            "http://127.0.0.1:$port_large" 1 "http://127.0.0.1:$port_large" ;;
        one-hosts) mix "1 engine, 1020 × 20 KB over 49 host names" "≥ 1.0" "$rounds" 17 \
            "http://127.0.0.1:$port_hosts_pages" 1 "${hosts[@]}" ;;
        four-hosts) mix "4 engines, 4080 × 20 KB over 49 host names" "≥ 1.0" "$rounds" 17 \
            "http://127.0.0.1:$port_hosts_pages" 4 "${hosts[@]}" ;;
        one-tls) mix "HTTPS, 1 engine, 1020 × 20 KB" "≥ 1.5" "$rounds" 17 \
            "http://127.0.0.1:$port_tls_pages" 1 "https://127.0.0.1:$port_tls" ;;
        four-tls) mix "HTTPS, 4 engines, 4080 × 20 KB" "—" "$rounds" 17 \
            "http://127.0.0.1:$port_tls_pages" 4 "https://127.0.0.1:$port_tls" ;;
        huge) mix "4 engines, 40,080 × 20 KB (memory)" "memory ≤ 32 MiB" "$large_rounds" 167 \
            "http://127.0.0.1:$port_huge" 4 "http://127.0.0.1:$port_huge" ;;
        *) fail "unknown mix $key" ;;
    esac
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
cat "$table"

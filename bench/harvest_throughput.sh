#!/usr/bin/env bash
# Picture throughput of whole quillmoth-cli runs against `wget -i` over the same picture
# addresses, in the same run: one engine, then all four (one wget per engine, in parallel).
#
# The engine simulator serves the result pages (10 pages x 60 pictures per engine); nginx on
# loopback, with a configuration of its own in a temporary folder, serves the 20 KB pictures and
# passes every other request on to the simulator, so that the picture server is not the
# bottleneck. Prints pictures per second of both and their ratio (goal: at least 0.9).
#
#   bash bench/harvest_throughput.sh [path/to/quillmoth-cli]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cli="${1:-$here/build/normal/bin/quillmoth-cli}"
pages=10
per_page=60
picture_bytes=20480
engines=(baidu bing sogou 360)

[ -x "$cli" ] || { echo "quillmoth-cli not found at $cli (pass its path)" >&2; exit 2; }
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || { echo "nginx is missing" >&2; exit 2; }
command -v wget >/dev/null || { echo "wget is missing" >&2; exit 2; }
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"

work="$(mktemp -d /tmp/quillmoth_throughput.XXXXXX)"
chmod 755 "$work"  # nginx's workers may run as another user
sim_pid=""
nginx_pid=""
cleanup() {
    [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# The simulator, on an ephemeral port.
python3 -B "$here/tools/engine_simulator/engine_simulator.py" --pages "$pages" \
    --pictures-per-page "$per_page" --max-seconds 900 --ready-file "$work/ready" \
    >"$work/simulator.out" 2>"$work/simulator.err" &
sim_pid=$!
for _ in $(seq 200); do [ -s "$work/ready" ] && break; sleep 0.1; done
sim_url="$(awk '{print $2}' "$work/ready")"
[ -n "$sim_url" ] || { echo "the simulator did not start" >&2; cat "$work/simulator.err" >&2; exit 1; }

# The pictures, as the simulator names them, all of one 20 KB body (hard links).
head -c "$picture_bytes" /dev/urandom >"$work/picture.jpg"
chmod 644 "$work/picture.jpg"
for engine in "${engines[@]}"; do
    mkdir -p "$work/www/pic/$engine"
    for page in $(seq "$pages"); do
        for index in $(seq "$per_page"); do
            ln "$work/picture.jpg" "$work/www/pic/$engine/page$page-$index.jpg"
        done
    done
done

port="$(free_port)"
mkdir -p "$work/nginx/logs"
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 4;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections 1024; }
http {
    access_log off;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    default_type image/jpeg;
    sendfile on;
    # Result pages are kept once fetched, so that after a warm-up run the engine side answers
    # as fast as a real engine's front end would, and only the pictures are measured.
    proxy_cache_path $work/nginx/cache keys_zone=pages:10m;
    server {
        listen 127.0.0.1:$port;
        location /pic/ { root $work/www; }
        location / {
            proxy_pass $sim_url;
            proxy_cache pages;
            proxy_cache_key \$request_uri;
            proxy_cache_valid 200 30m;
            proxy_ignore_headers Cache-Control Expires Set-Cookie;
            proxy_set_header Host \$http_host;
            proxy_http_version 1.1;
            # The engine pages must carry the client's own Connection line.
            proxy_set_header Connection "Keep-Alive";
        }
    }
}
CONF
"$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' \
    2>"$work/nginx/logs/stderr" &
nginx_pid=$!
base="http://127.0.0.1:$port"
for _ in $(seq 100); do
    wget -q -O /dev/null "$base/pic/baidu/page1-1.jpg" 2>/dev/null && break
    sleep 0.1
done

now() { date +%s.%N; }

url_list() {  # url_list ENGINE FILE
    for page in $(seq "$pages"); do
        for index in $(seq "$per_page"); do
            echo "$base/pic/$1/page$page-$index.jpg"
        done
    done >"$2"
}

harvest() {  # harvest OUTDIR ENGINES: prints seconds; the saved count goes to OUTDIR.count
    local out="$1" list="$2" start end
    mkdir -p "$out"
    start="$(now)"
    QUILLMOTH_BAIDU_HOST="$base" QUILLMOTH_BING_HOST="$base" QUILLMOTH_SOGOU_HOST="$base" \
        QUILLMOTH_360_HOST="$base" "$cli" --dir "$out" --engines "$list" --keyword 树莓派 \
        >"$out.log"
    end="$(now)"
    grep -c '成功!$' "$out.log" >"$out.count" || true
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

peer() {  # peer OUTDIR ENGINE...: prints seconds of one wget -i per engine, in parallel
    local out="$1" start end pids=()
    shift
    for engine in "$@"; do
        url_list "$engine" "$out.$engine.list"
        mkdir -p "$out/$engine"
    done
    start="$(now)"
    for engine in "$@"; do
        wget -q -i "$out.$engine.list" -P "$out/$engine" &
        pids+=($!)
    done
    wait "${pids[@]}"
    end="$(now)"
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

report() {  # report NAME PICTURES OURS_SECONDS PEER_SECONDS SAVED
    awk -v name="$1" -v n="$2" -v ours="$3" -v peer="$4" -v saved="$5" 'BEGIN {
        printf "%s: %d pictures (%d saved)\n", name, n, saved
        printf "  quillmoth-cli: %8.1f pictures/s (%.2f s)\n", n / ours, ours
        printf "  wget -i:       %8.1f pictures/s (%.2f s)\n", n / peer, peer
        printf "  ratio quillmoth-cli/wget: %.2f (goal >= 0.9)\n", peer / ours
    }'
}

best() {  # best SECONDS...: the smallest
    printf '%s\n' "$@" | sort -g | head -1
}

rounds="${ROUNDS:-5}"
harvest "$work/warm" baidu,bing,sogou,360 >/dev/null  # fills the page cache and the disk cache

times_ours=()
times_peer=()
for round in $(seq "$rounds"); do
    times_ours+=("$(harvest "$work/one-$round" baidu)")
    times_peer+=("$(peer "$work/one-wget-$round" baidu)")
done
report "one engine (best of $rounds)" $((pages * per_page)) "$(best "${times_ours[@]}")" \
    "$(best "${times_peer[@]}")" "$(cat "$work/one-1.count")"

times_ours=()
times_peer=()
for round in $(seq "$rounds"); do
    times_ours+=("$(harvest "$work/four-$round" baidu,bing,sogou,360)")
    times_peer+=("$(peer "$work/four-wget-$round" "${engines[@]}")")
done
report "four engines (best of $rounds)" $((4 * pages * per_page)) "$(best "${times_ours[@]}")" \
    "$(best "${times_peer[@]}")" "$(cat "$work/four-1.count")"

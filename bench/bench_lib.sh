# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Pieces the whole-run benchmarks share (sourced, not run): the picture files, the engine
# simulator, the picture address lists, timing and the statistics over rounds.
#
# The sourcing script sets `here` (the source tree), `work` (its scratch folder), `per_page`
# (pictures on every result page) and the array `pids` (processes its cleanup ends), and
# defines `fail`.

simulator_runner=()

now() { date +%s.%N; }

# picture BYTES FILE: a JPEG start, so that the harvest keeps it, then random bytes.
picture() { { printf '\xFF\xD8\xFF\xE0'; head -c $(($1 - 4)) /dev/urandom; } >"$2"; }

# Fields of a /usr/bin/time -v report: user+system seconds and the peak resident set in KiB.
cpu_of() { awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.4f", s }' "$1"; }
rss_of() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$1"; }

# simulator NAME PAGES [OPTIONS...]: starts one (through the command words in the array
# `simulator_runner`, if set); its base URL goes to $work/NAME.url.
simulator() {
    local name="$1" pages="$2"
    shift 2
    "${simulator_runner[@]}" python3 -B "$here/tools/engine_simulator/engine_simulator.py" \
        --pages "$pages" --pictures-per-page "$per_page" --max-seconds 3600 \
        --ready-file "$work/$name.ready" "$@" >"$work/$name.out" 2>"$work/$name.err" &
    pids+=($!)
    for _ in $(seq 200); do [ -s "$work/$name.ready" ] && break; sleep 0.1; done
    awk '{print $2}' "$work/$name.ready" >"$work/$name.url"
    [ -s "$work/$name.url" ] || { cat "$work/$name.err" >&2; fail "simulator $name did not start"; }
}

# url_list ENGINE PAGES BASE...: the picture addresses the simulator's pages offer, in order.
url_list() {
    local engine="$1" pages="$2"
    shift 2
    awk -v engine="$engine" -v pages="$pages" -v per="$per_page" -v bases="$*" 'BEGIN {
        n = split(bases, base, " ")
        for (p = 1; p <= pages; ++p)
            for (i = 1; i <= per; ++i)
                printf "%s/pic/%s/page%d-%d.jpg\n", base[((p - 1) * per + i - 1) % n + 1], engine, p, i
    }'
}

# nginx configuration pieces.
# nginx_head CERT KEY: the configuration up to the servers, inside the http block left open:
# files in $work/nginx, every picture from one file in memory, connections kept as long as a
# client likes (wget keeps one per host for as long as the server lets it), TLS sessions kept
# for resumption (a cache; tickets are on by default) as public servers do.
nginx_head() {
    cat <<CONF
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
    open_file_cache max=16;
    keepalive_requests 1000000;
    keepalive_timeout 300s;
    ssl_certificate $1;
    ssl_certificate_key $2;
    ssl_protocols TLSv1.2 TLSv1.3;
    ssl_session_cache shared:TLS:10m;
CONF
}
pictures_at() {  # the location that answers every /pic/ name with one file
    echo "location /pic/ { root $work/pictures; try_files /$1 =404; }"
}
pages_from() {  # the location that passes page requests on to a simulator, cached
    cat <<CONF
location / {
    proxy_pass $(cat "$work/$1.url");
    proxy_cache pages;
    proxy_cache_key \$http_host\$request_uri;
    proxy_cache_valid 200 60m;
    proxy_ignore_headers Cache-Control Expires Set-Cookie;
    proxy_set_header Host \$http_host;
    proxy_http_version 1.1;
    # The engine pages must carry the client's own Connection line.
    proxy_set_header Connection "Keep-Alive";
}
CONF
}
# Statistics of one number a line on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
min_of() { sort -g | head -1; }
max_of() { sort -g | tail -1; }

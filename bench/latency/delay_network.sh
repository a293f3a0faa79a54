# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# A small network of namespaces with delaying links (sourced by latency_bench.sh, not run).
#
# Every device lives in a namespace made here, so the machine's own network is never touched:
#
#   <id>-srv (10.213.0.10 pages, .11 to .30 picture hosts)
#      | veth
#   <id>-net: bridge br0 ── tap b<ms> ══ wirefilter -d ══ vde_switch --hub, tap a<ms>
#                                                             | bridge k<ms>
#                                                             | veth
#   <id>-c<ms> (10.213.0.<n>): one client namespace for each round trip
#
# The kernel has no netem, so the delay is wirefilter's (user space), between the two taps of
# each client's link: it delays each direction by half the round trip. Routes use cubic, since
# BBR (the machine's default) paces the first flights and costs a round trip of its own. ARP
# entries are static, so no lookup falls into a timed run.
#
# The sourcing script sets `work` and `net_id` and defines `fail`.

net_prefix=10.213.0
pages_address="$net_prefix.10"
picture_addresses=()
for k in $(seq 11 30); do picture_addresses+=("$net_prefix.$k"); done
client_links=()  # round trips in ms, one client namespace each

ns_server() { echo "$net_id-srv"; }
ns_switch() { echo "$net_id-net"; }
ns_client() { echo "$net_id-c$1"; }
client_address() { echo "$net_prefix.$((100 + $1))"; }  # by round trip, so at most 154 ms

# A new namespace with loopback up and no IPv6 (no router solicitations on the link).
new_namespace() {
    ip netns add "$1"
    ip -n "$1" link set lo up
    ip netns exec "$1" sysctl -q -w net.ipv6.conf.all.disable_ipv6=1 \
        net.ipv6.conf.default.disable_ipv6=1
}

mac_of() { ip -n "$1" -br link show "$2" | awk '{ print $3 }'; }

network_up() {
    local srv net
    srv="$(ns_server)" net="$(ns_switch)"
    new_namespace "$net"
    new_namespace "$srv"
    ip -n "$net" link add br0 type bridge
    ip -n "$net" link add s0 type veth peer name e0 netns "$srv"
    ip -n "$net" link set s0 master br0
    ip -n "$net" link set s0 up
    ip -n "$net" link set br0 up
    ip -n "$srv" addr add "$pages_address/24" dev e0
    local address
    for address in "${picture_addresses[@]}"; do ip -n "$srv" addr add "$address/24" dev e0; done
    ip -n "$srv" link set e0 up
    ip -n "$srv" route replace "$net_prefix.0/24" dev e0 congctl cubic \
        src "$pages_address" proto kernel scope link
}

# client_link MS: a client namespace whose link to the server has a round trip of MS.
client_link() {
    local ms="$1" srv net client
    srv="$(ns_server)" net="$(ns_switch)" client="$(ns_client "$1")"
    client_links+=("$ms")
    new_namespace "$client"
    ip -n "$net" link add "k$ms" type bridge
    ip -n "$net" link add "c$ms" type veth peer name e0 netns "$client"
    ip -n "$net" tuntap add "a$ms" mode tap
    ip -n "$net" tuntap add "b$ms" mode tap
    ip -n "$net" link set "c$ms" master "k$ms"
    ip -n "$net" link set "a$ms" master "k$ms"
    ip -n "$net" link set "b$ms" master br0
    local device
    for device in "k$ms" "c$ms" "a$ms" "b$ms"; do ip -n "$net" link set "$device" up; done
    ip -n "$client" addr add "$(client_address "$ms")/24" dev e0
    ip -n "$client" link set e0 up
    ip -n "$client" route replace "$net_prefix.0/24" dev e0 congctl cubic \
        src "$(client_address "$ms")" proto kernel scope link
    mkdir -p "$work/vde"
    ip netns exec "$net" vde_switch --daemon --hub --tap "a$ms" --sock "$work/vde/sw$ms" \
        --pidfile "$work/vde/sw$ms.pid" </dev/null >"$work/vde/sw$ms.log" 2>&1
    for _ in $(seq 50); do [ -e "$work/vde/sw$ms/ctl" ] && break; sleep 0.1; done
    # wirefilter ends when its standard input does; `sleep` holds it open. The shell leads a
    # session of its own, so its process group is what cleanup ends.
    ip netns exec "$net" setsid -f sh -c "echo \$\$ >'$work/vde/wf$ms.pid'; sleep infinity | \
        wirefilter -v '$work/vde/sw$ms:tap://b$ms' -d $((ms / 2))" \
        </dev/null >"$work/vde/wf$ms.log" 2>&1
    # Static neighbours both ways.
    local server_mac client_mac
    server_mac="$(mac_of "$srv" e0)" client_mac="$(mac_of "$client" e0)"
    for address in "$pages_address" "${picture_addresses[@]}"; do
        ip -n "$client" neigh replace "$address" lladdr "$server_mac" dev e0 nud permanent
    done
    ip -n "$srv" neigh replace "$(client_address "$ms")" lladdr "$client_mac" dev e0 nud permanent
    for _ in $(seq 50); do
        ip netns exec "$client" ping -q -c 1 -W 1 "$pages_address" >/dev/null 2>&1 && return 0
    done
    fail "the ${ms} ms link does not carry packets (see $work/vde)"
}

# round_trip MS [COUNT]: median ping round trip in ms from that client to the first picture host.
round_trip() {
    ip netns exec "$(ns_client "$1")" ping -n -c "${2:-10}" -i 0.1 "${picture_addresses[0]}" \
        2>/dev/null | sed -n 's/.*time=\([0-9.]*\) ms/\1/p' | median
}

network_down() {
    local ms ns pid
    for ms in "${client_links[@]}"; do
        pid="$(cat "$work/vde/wf$ms.pid" 2>/dev/null)" && kill -- "-$pid" 2>/dev/null
        pid="$(cat "$work/vde/sw$ms.pid" 2>/dev/null)" && kill "$pid" 2>/dev/null
    done
    local ours round left
    ours="$(ip netns list | awk -v id="$net_id-" 'index($1, id) == 1 { print $1 }')"
    # Whatever still runs in a namespace of ours was started by this script: asked to end,
    # and made to after two seconds.
    for round in 1 2 3 4 5; do
        left=""
        for ns in $ours; do left+=" $(ip netns pids "$ns" 2>/dev/null)"; done
        [ -n "${left// /}" ] || break
        # shellcheck disable=SC2086
        kill "-$([ "$round" -lt 5 ] && echo TERM || echo KILL)" $left 2>/dev/null
        sleep 0.5
    done
    for ns in $ours; do ip netns del "$ns" 2>/dev/null; done
    return 0
}

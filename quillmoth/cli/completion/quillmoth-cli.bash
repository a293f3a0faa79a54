# SPDX-License-Identifier: MIT
# bash completion for quillmoth-cli (installed as share/bash-completion/completions/quillmoth-cli).

_quillmoth_cli() {
    local cur prev words cword
    _init_completion -n = || return

    case "$prev" in
        --keywords-file | --archive | --merge-archive)
            _filedir
            return
            ;;
        --export-manifest)
            mapfile -t COMPREPLY < <(compgen -W "jsonl csv" -- "$cur")
            return
            ;;
        -d | --dir)
            _filedir -d
            return
            ;;
        -e | --engines)
            # A comma-separated list: complete the engine after the last comma.
            local prefix="${cur%"${cur##*,}"}"
            mapfile -t COMPREPLY < <(compgen -P "$prefix" -W "baidu bing sogou 360" -- "${cur##*,}")
            compopt -o nospace 2>/dev/null  # only within a completion
            return
            ;;
        --engine-api)
            mapfile -t COMPREPLY < <(compgen -W "classic current auto" -- "$cur")
            return
            ;;
        -k | --keyword | --shard | -n | --max | --min-size | --min-bytes | --retries | --host-delay | \
            --parallel)
            return
            ;;
    esac

    if [[ "$cur" == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_quillmoth_cli_options)" -- "$cur")
    fi
}

# Every option of quillmoth-cli, one a word.
_quillmoth_cli_options() {
    echo -k --keyword -d --dir -e --engines --engine-api --parallel --check-engines --keywords-file \
        --shard -n --max \
        --min-size --min-bytes --dedup --manifest --resume --retries --host-delay --dry-run \
        --verify --near-dedup --archive --ignore-opt-out --merge-archive --export-manifest \
        -q --quiet -h --help -V --version
}

complete -F _quillmoth_cli quillmoth-cli

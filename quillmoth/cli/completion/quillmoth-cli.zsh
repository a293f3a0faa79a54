#compdef quillmoth-cli
# SPDX-License-Identifier: MIT
# zsh completion for quillmoth-cli (installed as _quillmoth-cli in a folder of $fpath).

_quillmoth_cli_engines() {
    _values -s , 'search engine' baidu bing sogou 360
}

_arguments -s -S \
    '(-k --keyword --keywords-file)'{-k+,--keyword=}'[search keyword]:keyword' \
    '(-k --keyword)--keywords-file=[one keyword a line (- for standard input)]:keywords file:_files' \
    '--shard=[only part K of N of the keywords file]:K/N' \
    '(-d --dir)'{-d+,--dir=}'[folder that receives the run folders]:folder:_files -/' \
    '(-e --engines)'{-e+,--engines=}'[comma-separated search engines]:engines:_quillmoth_cli_engines' \
    '--engine-api=[search requests to send]:engine API:(classic current auto)' \
    '--parallel=[pictures each engine downloads at once]:number' \
    '(-n --max)'{-n+,--max=}'[pictures each engine saves]:number' \
    '--min-size=[least width and height]:WxH' \
    '--min-bytes=[least length of a picture]:bytes' \
    '--dedup[download no link or picture twice in a run]' \
    '--manifest[write manifest.jsonl and summary.json]' \
    '--resume[go on in the newest run folder of each keyword]' \
    '--retries=[times a failed picture is asked again]:number' \
    '--host-delay=[least milliseconds between requests to one host]:milliseconds' \
    '--dry-run[print the links that would be downloaded, download nothing]' \
    '--check-engines[ask each engine for its first page, download nothing]' \
    '--verify[decode every saved picture, remove the broken]' \
    '--near-dedup=-[remove pictures within D bits of one kept]::bits' \
    '--archive=[SQLite archive shared across runs]:archive:_files' \
    '--ignore-opt-out[keep pictures served with X-Robots-Tag noai]' \
    '--merge-archive=[merge these archives into --archive]:archive:_files' \
    '--export-manifest=[one table of every run below --dir]:format:(jsonl csv)' \
    '(-q --quiet)'{-q,--quiet}'[no progress line per picture]' \
    '(- *)'{-h,--help}'[print the usage]' \
    '(- *)'{-V,--version}'[print the versions]'

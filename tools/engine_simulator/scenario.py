# SPDX-License-Identifier: MIT
"""What the simulator serves: pages, pictures and faults per engine.

A scenario starts from the defaults (or the demo preset), takes a JSON
scenario file on top, and the command-line options last.  Engines are named
baidu, bing, sogou and 360; "all" in an option means every engine.
"""

import codecs
import json
import re
from dataclasses import dataclass, field
from typing import Dict, List, Optional, Tuple

from faults import FAULTS
from refusals import REFUSAL_KINDS, REFUSAL_SCOPES
from request_templates import ENGINES

PICTURE_FORMATS = ("jpg", "png", "gif", "mixed")
ERAS = ("classic", "current")


class ScenarioError(ValueError):
    """A scenario file or option that cannot be understood."""


def parse_fault_text(text):
    """"name" or "name?key=value&key=value" -> (name, {key: value})."""
    name, _, query = text.partition("?")
    params = {}
    for pair in filter(None, query.split("&")):
        key, _, value = pair.partition("=")
        params[key] = value
    if name not in FAULTS:
        raise ScenarioError("unknown fault %r (see README: Faults)" % name)
    return name, params


@dataclass
class EngineScenario:
    pictures_per_page: int = 3
    pages: int = 2  # pages with results; later pages hold no link
    no_results: bool = False  # the first page holds no link at all
    page_faults: Dict[int, str] = field(default_factory=dict)  # page -> fault
    # (page or 0 for every page, picture index from 1) -> fault
    picture_faults: Dict[Tuple[int, int], str] = field(default_factory=dict)
    # "classic": the classic paths answer in their classic formats; "current": they answer as
    # today's engine does.  Today's endpoints answer in today's formats in both eras.
    era: str = "classic"
    require_cookie: bool = False  # today's requests need the cookie the engine handed out
    refuse: Optional[str] = None  # "KIND" (every time) or "KIND:N" (the first N times)
    refuse_scope: str = "current"  # which page requests a refusal applies to
    repeat_when_dry: bool = False  # pages past the last one repeat its links

    def picture_fault(self, page, index):
        return self.picture_faults.get((page, index)) or self.picture_faults.get((0, index))

    def refusal(self):
        """(kind, limit or None) of the scenario's refusal, or None."""
        if not self.refuse:
            return None
        kind, _, times = self.refuse.partition(":")
        return kind, (int(times) if times else None)


@dataclass
class Scenario:
    engines: Dict[str, EngineScenario] = field(
        default_factory=lambda: {e: EngineScenario() for e in ENGINES})
    picture_bytes: int = 0  # 0: the picture's natural size
    picture_width: int = 16
    picture_height: int = 16
    picture_format: str = "jpg"
    picture_delay: float = 0.0  # seconds before each picture is answered
    link_suffix: str = ""  # appended to every picture link, e.g. "?w=300"
    # Where the /pic/ links point, in turn ("scheme://host[:port]" each); empty: this server as
    # the request's Host header names it.
    picture_bases: List[str] = field(default_factory=list)
    keyword: Optional[str] = None  # when set, page requests must carry it
    sogou_host_name: Optional[str] = None  # None: the Host header's host
    ansi_encoding: str = "gb18030"
    max_stall_seconds: float = 40.0  # upper bound of every stall and delay
    idle_seconds: float = 120.0  # an idle kept-alive connection is closed
    picture_folder: Optional[str] = None  # where the "file" fault and name= take pictures from
    picture_file: Optional[str] = None  # a file of picture_folder that every /pic/ link serves

    def to_json(self):
        out = {k: v for k, v in self.__dict__.items() if k != "engines"}
        out["engines"] = {
            name: {
                "pictures_per_page": e.pictures_per_page,
                "pages": e.pages,
                "no_results": e.no_results,
                "page_faults": {str(p): f for p, f in e.page_faults.items()},
                "picture_faults": {"%d:%d" % k: f for k, f in e.picture_faults.items()},
                "era": e.era,
                "require_cookie": e.require_cookie,
                "refuse": e.refuse,
                "refuse_scope": e.refuse_scope,
                "repeat_when_dry": e.repeat_when_dry,
            } for name, e in self.engines.items()}
        return out


def ansi_encoding_from_setting(value):
    """The Python codec for the project's ANSI code-page setting
    (BRASSWICK_ANSI_CODEPAGE: a converter name or a Windows code-page number),
    so that the Sogou keyword is read as the harvest wrote it.  Unknown or
    unset values give GB18030, as in the program."""
    if not value:
        return "gb18030"
    if value.isdigit():
        number = int(value)
        candidates = {65001: ["utf-8"], 54936: ["gb18030"]}.get(number, ["cp%d" % number])
    else:
        name = value.lower()
        candidates = [name, "cp" + name[len("windows-"):]] if name.startswith("windows-") else [name]
    for candidate in candidates:
        try:
            return codecs.lookup(candidate).name
        except LookupError:
            continue
    return "gb18030"


def demo_scenario():
    """Plenty of colourful pictures, a little slowly, for a harvest by hand."""
    scenario = Scenario(picture_width=160, picture_height=120, picture_format="mixed",
                        picture_delay=0.05)
    for engine in scenario.engines.values():
        engine.pictures_per_page = 12
        engine.pages = 40
    return scenario


def _engines_named(name):
    if name == "all":
        return list(ENGINES)
    if name not in ENGINES:
        raise ScenarioError("unknown engine %r (baidu, bing, sogou, 360 or all)" % name)
    return [name]


def _positive_int(text, what):
    try:
        value = int(text)
    except (TypeError, ValueError):
        raise ScenarioError("%s must be a whole number, not %r" % (what, text)) from None
    if value < 0:
        raise ScenarioError("%s must not be negative" % what)
    return value


def _picture_key(text):
    """"INDEX" or "PAGE:INDEX" -> (page or 0, index)."""
    page, _, index = text.rpartition(":")
    return (_positive_int(page, "page") if page else 0), _positive_int(index, "picture index")


_GLOBAL_KEYS = {
    "picture_bytes": int, "picture_width": int, "picture_height": int,
    "picture_format": str, "picture_delay": float, "link_suffix": str,
    "keyword": str, "sogou_host_name": str, "ansi_encoding": str,
    "max_stall_seconds": float, "idle_seconds": float,
    "picture_bases": list, "picture_folder": str, "picture_file": str,
}


def apply_scenario_file(scenario, path):
    """Overlay the JSON scenario file at `path` (see README for its keys)."""
    try:
        with open(path, encoding="utf-8") as handle:
            data = json.load(handle)
    except (OSError, ValueError) as error:
        raise ScenarioError("cannot read scenario %s: %s" % (path, error)) from None
    if not isinstance(data, dict):
        raise ScenarioError("scenario %s must hold a JSON object" % path)
    for key, value in data.items():
        if key in ("pictures_per_page", "pages"):
            for engine in scenario.engines.values():
                setattr(engine, key, _positive_int(value, key))
        elif key in _GLOBAL_KEYS:
            setattr(scenario, key, None if value is None else _GLOBAL_KEYS[key](value))
        elif key == "engines":
            for name, settings in value.items():
                for engine_name in _engines_named(name):
                    _apply_engine_settings(scenario.engines[engine_name], settings)
        else:
            raise ScenarioError("unknown scenario key %r" % key)
    validate(scenario)


def _apply_engine_settings(engine, settings):
    for key, value in settings.items():
        if key in ("pictures_per_page", "pages"):
            setattr(engine, key, _positive_int(value, key))
        elif key in ("no_results", "require_cookie", "repeat_when_dry"):
            setattr(engine, key, bool(value))
        elif key == "era":
            engine.era = _era(value)
        elif key == "refuse":
            engine.refuse = parse_refusal(value, settings.get("refuse_scope", engine.refuse_scope))
        elif key == "refuse_scope":
            parse_refusal("forbidden", value)
            engine.refuse_scope = value
        elif key == "page_faults":
            for page, fault in value.items():
                parse_fault_text(fault)
                engine.page_faults[_positive_int(page, "page")] = fault
        elif key == "picture_faults":
            for where, fault in value.items():
                parse_fault_text(fault)
                engine.picture_faults[_picture_key(where)] = fault
        else:
            raise ScenarioError("unknown engine key %r" % key)


def parse_refusal(text, scope):
    """Check "KIND" or "KIND:N" and a scope; returns the refusal text."""
    kind, sep, times = text.partition(":")
    if kind not in REFUSAL_KINDS:
        raise ScenarioError("unknown refusal %r (%s)" % (kind, ", ".join(REFUSAL_KINDS)))
    if sep:
        _positive_int(times, "refusal count")
    if scope not in REFUSAL_SCOPES:
        raise ScenarioError("refusal scope must be one of %s" % ", ".join(REFUSAL_SCOPES))
    return text


def _era(text):
    if text not in ERAS:
        raise ScenarioError("era must be classic or current, not %r" % text)
    return text


def _split_assignment(text, what):
    target, sep, value = text.partition("=")
    if not sep or not target or not value:
        raise ScenarioError("%s wants TARGET=VALUE, not %r" % (what, text))
    return target, value


def apply_options(scenario, options):
    """Overlay the parsed command-line options (argparse namespace)."""
    for engine in scenario.engines.values():
        if options.pictures_per_page is not None:
            engine.pictures_per_page = options.pictures_per_page
        if options.pages is not None:
            engine.pages = options.pages
    for text in options.engine_pictures:
        name, value = _split_assignment(text, "--engine-pictures")
        for engine in _engines_named(name):
            scenario.engines[engine].pictures_per_page = _positive_int(value, "pictures")
    for text in options.engine_pages:
        name, value = _split_assignment(text, "--engine-pages")
        for engine in _engines_named(name):
            scenario.engines[engine].pages = _positive_int(value, "pages")
    for text in options.no_results:
        for name in filter(None, text.split(",")):
            for engine in _engines_named(name):
                scenario.engines[engine].no_results = True
    for text in options.page_fault:
        where, fault = _split_assignment(text, "--page-fault")
        name, _, page = where.partition(":")
        parse_fault_text(fault)
        for engine in _engines_named(name):
            scenario.engines[engine].page_faults[_positive_int(page, "page")] = fault
    for text in options.picture_fault:
        where, fault = _split_assignment(text, "--picture-fault")
        name, _, position = where.partition(":")
        parse_fault_text(fault)
        for engine in _engines_named(name):
            scenario.engines[engine].picture_faults[_picture_key(position)] = fault
    for text in options.engine_era:
        name, value = _split_assignment(text, "--engine-era")
        for engine in _engines_named(name):
            scenario.engines[engine].era = _era(value)
    for option, key in ((options.require_cookie, "require_cookie"),
                        (options.repeat_when_dry, "repeat_when_dry")):
        for text in option:
            for name in filter(None, text.split(",")):
                for engine in _engines_named(name):
                    setattr(scenario.engines[engine], key, True)
    for text in options.refuse:
        where, refusal = _split_assignment(text, "--refuse")
        name, _, scope = where.partition(":")
        scope = scope or "current"
        parse_refusal(refusal, scope)
        for engine in _engines_named(name):
            scenario.engines[engine].refuse = refusal
            scenario.engines[engine].refuse_scope = scope
    for key in ("picture_bytes", "picture_format", "picture_delay", "link_suffix", "keyword",
                "sogou_host_name", "ansi_encoding", "max_stall_seconds", "idle_seconds",
                "picture_folder", "picture_file"):
        value = getattr(options, key)
        if value is not None:
            setattr(scenario, key, value)
    for text in options.picture_base:
        scenario.picture_bases.extend(filter(None, text.split(",")))
    if options.picture_size is not None:
        width, sep, height = options.picture_size.partition("x")
        if not sep:
            raise ScenarioError("--picture-size wants WIDTHxHEIGHT")
        scenario.picture_width = _positive_int(width, "width")
        scenario.picture_height = _positive_int(height, "height")
    validate(scenario)


def validate(scenario):
    for base in scenario.picture_bases:
        if not re.fullmatch(r"https?://[^/?#\s]+", base):
            raise ScenarioError("a picture base is scheme://host[:port], not %r" % base)
    if scenario.picture_format not in PICTURE_FORMATS:
        raise ScenarioError("picture format must be one of %s" % ", ".join(PICTURE_FORMATS))
    if not 1 <= scenario.picture_width <= 4096 or not 1 <= scenario.picture_height <= 4096:
        raise ScenarioError("picture size must lie between 1x1 and 4096x4096")
    if scenario.picture_bytes < 0 or scenario.picture_bytes > 256 * 1024 * 1024:
        raise ScenarioError("picture bytes must lie between 0 and 256 MiB")
    if scenario.idle_seconds <= 0:
        raise ScenarioError("idle seconds must be positive")
    if scenario.picture_delay < 0 or scenario.max_stall_seconds < 0:
        raise ScenarioError("delays must not be negative")
    try:
        "".encode(scenario.ansi_encoding)
    except LookupError:
        raise ScenarioError("unknown ANSI encoding %r" % scenario.ansi_encoding) from None

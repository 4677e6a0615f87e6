"""The reports of the capture tool (capture files, noise reports, sweep reports) as pandas tables.

The text comes from the application's own writers; this reads it back so that a table has the
same columns, and its ``attrs`` the definitions and settings the report states in ``#`` lines.
"""

import io

_SETTING_NAMES = None


def _number(text):
    for kind in (int, float):
        try:
            return kind(text)
        except ValueError:
            pass
    return text


def table(report):
    """A report's rows as a DataFrame; its ``#`` lines in ``attrs``: the definitions by column in
    ``attrs["definitions"]``, the settings by register name in ``attrs["settings"]``, the end line
    in ``attrs["end"]`` and the other ``key=value`` lines by their keys."""
    import pandas

    definitions = {}
    settings = {}
    attrs = {"definitions": definitions, "settings": settings}
    rows = []
    for number, line in enumerate(report.splitlines()):
        if not line.startswith("# "):
            rows.append(line)
            continue
        text = line[2:]
        if number == 0:
            attrs["title"] = text
            continue
        if text.startswith("end: "):
            attrs["end"] = {key: _number(value) for key, _, value in (item.partition("=") for item in text[5:].split())}
            continue
        colon, equals = text.find(": "), text.find("=")
        if colon >= 0 and (equals < 0 or colon < equals):
            names, definition = text[:colon], text[colon + 2:]
            if names in ("search",):
                attrs[names] = definition
            else:
                for name in names.split(", "):
                    definitions[name] = definition
        elif equals >= 0:
            key, value = text[:equals], text[equals + 1:]
            if key in _settings_names():
                settings[_settings_names()[key]] = int(value)
            else:
                attrs[key] = _number(value)
    frame = pandas.read_csv(io.StringIO("\n".join(rows)))
    frame.attrs.update(attrs)
    return frame


def _settings_names():
    global _SETTING_NAMES
    if _SETTING_NAMES is None:
        from . import _tq3620

        _SETTING_NAMES = _tq3620._setting_file_names()
    return _SETTING_NAMES

#!/usr/bin/env python3
"""Derives the packet model's C++ from the layout descriptions; README.md explains their notation.

usage: generate.py OUTPUT_DIRECTORY DESCRIPTION...
"""

import dataclasses
import pathlib
import re
import sys

PACKET = re.compile(
    r"packet (\d+) ([A-Za-z]\w*) (\d+)\.(\d+)(?: \((\d+(?: \+ \d+n)? bits)\))?(?: extends (\w+))?( starts_data)?"
)
RESERVED = re.compile(r"reserved (\d+)")
SEQUENCE = re.compile(r"([A-Za-z]\w*) sequence max (\d+)")
FIELD = re.compile(r"([A-Za-z]\w*)(?:\.\.(\d+))? (c|f32|f64|[us]\d+)(?:\[([1-9]\d*)\])?")
VIEW_MEMBERS = {"data", "element_bits", "elements", "end", "kind", "offset", "reserved", "words"}
FIELD_TYPES = {"u": "unsigned_integer", "s": "signed_integer", "f": "real", "c": "character"}


class Fault(Exception):
    """A mistake in a description."""


def require(condition, message):
    if not condition:
        raise Fault(message)


@dataclasses.dataclass
class Field:
    name: str
    letter: str
    width: int
    position: int
    length: int  # of an array; 0 for a scalar

    def value_type(self):
        if self.letter in "cf":
            return {8: "char", 32: "float", 64: "double"}[self.width]
        container = next(bits for bits in (8, 16, 32, 64) if bits >= self.width)
        return f"{'u' if self.letter == 'u' else ''}int{container}_t"


@dataclasses.dataclass
class Record:
    """The fixed part of a packet, or one element of its sequence."""

    fields: list = dataclasses.field(default_factory=list)
    bits: int = 0

    def check_next_name(self, name):
        number = len(self.fields) + 1
        require(name not in VIEW_MEMBERS, f"the views use the name {name} themselves")
        require(all(name != field.name for field in self.fields), f"a second field {name}")
        require(not name.startswith("field_") or name == f"field_{number}", f"{name} is field number {number}")

    def add(self, name, last_number, type_name, length):
        width = int(type_name[1:] or 8)
        require(1 <= width <= 64, "a field has 1 to 64 bits")
        names = [name]
        if last_number:
            names += [f"field_{n}" for n in range(len(self.fields) + 2, int(last_number) + 1)]
            require(name.startswith("field_") and len(names) > 1, "a run reads field_FIRST..LAST")
        for each in names:
            self.check_next_name(each)
            self.fields.append(Field(each, type_name[0], width, self.bits, int(length or 0)))
            self.bits += width * int(length or 1)


@dataclasses.dataclass
class Kind:
    place: str
    number: int
    name: str
    id: int
    version: int
    starts_data: bool
    stated_size: str
    fixed: Record
    element: Record = None
    sequence_name: str = ""
    sequence_indent: int = 0
    max_elements: int = 0

    def size(self):
        """The payload's size as its fields add up, in the notation of the paragraph's first line."""
        return f"{self.fixed.bits} + {self.element.bits}n bits" if self.element else f"{self.fixed.bits} bits"


def begin_kind(line, place, kinds):
    match = PACKET.fullmatch(line)
    require(match, "expected: packet KIND NAME ID.VERSION (SIZE) [extends OLDER] [starts_data]")
    kind = Kind(place, int(match[1]), match[2], int(match[3]), int(match[4]), bool(match[7]), match[5], Record())
    require(0 < kind.id <= 0xFFFF and kind.version <= 0xFFFF, "an id runs from 1 and a version from 0, both to 65535")
    require(kind.name not in ["unknown"] + [k.name for k in kinds], f"the name {kind.name} is taken")
    require(kind.number not in [0] + [k.number for k in kinds], f"kind number {kind.number} is taken")
    versions = [k for k in kinds if k.id == kind.id]
    if not versions:
        require(not match[6], f"id {kind.id} has no older version to extend")
        return kind
    older = versions[-1]
    in_order = versions[0].version == 0 and kind.version == len(versions)
    require(in_order, f"id {kind.id} needs versions 0, 1, ... in order")
    require(match[6] == older.name, f"this version must extend {older.name}")
    require(not older.element, "nothing can follow a sequence")
    kind.fixed = Record(list(older.fixed.fields), older.fixed.bits)
    return kind


def add_member(line, indent, kind):
    require(not kind.element or indent > kind.sequence_indent, "nothing can follow a sequence")
    record = kind.element or kind.fixed
    if match := RESERVED.fullmatch(line):
        record.bits += int(match[1])
    elif match := SEQUENCE.fullmatch(line):
        require(not kind.element, "an element holds no sequence")
        record.check_next_name(match[1])
        kind.element, kind.sequence_indent = Record(), indent
        kind.sequence_name, kind.max_elements = match[1], int(match[2])
    else:
        match = FIELD.fullmatch(line)
        require(match, "expected: NAME TYPE, reserved BITS or NAME sequence max COUNT")
        require(not (kind.element and match[4]), "an element holds no array")
        record.add(*match.groups())


def parse(paths):
    """Returns the described kinds in the order of their numbers."""
    kinds = []
    for path in paths:
        kind = None
        for number, text in enumerate(pathlib.Path(path).read_text(encoding="utf-8").splitlines(), 1):
            line, indent = " ".join(text.split("#")[0].split()), len(text) - len(text.lstrip())
            try:
                if line and not indent:
                    kind = begin_kind(line, f"{path}:{number}", kinds)
                    kinds.append(kind)
                elif line:
                    require(kind, "a field outside a packet")
                    add_member(line, indent, kind)
            except Fault as fault:
                raise Fault(f"{path}:{number}: {fault}") from None
    for kind in kinds:  # in the order read, so that a wrong width is blamed on its own kind, not on a newer version
        require(not kind.element or kind.element.fields, f"{kind.place}: the sequence's element has no field")
        require(kind.stated_size, f"{kind.place}: {kind.name} states no size")
        stated, added = kind.stated_size, kind.size()
        require(stated == added, f"{kind.place}: {kind.name} states {stated}, but its fields add up to {added}")
    kinds.sort(key=lambda k: k.number)
    for number, kind in enumerate(kinds, 1):
        require(kind.number == number, f"{kind.place}: kind number {number} is unused")
    return kinds


def kinds_header(kinds):
    yield f"inline constexpr unsigned packet_kind_count = {len(kinds) + 1};"
    yield ""
    yield "/// Expands to X(name) for every kind but the unknown one."
    yield "#define BEAMIO_FOR_EACH_PACKET_KIND(X) \\"
    yield " \\\n".join(f"    X({kind.name})" for kind in kinds)


def accessors(record):
    for f in record.fields:
        arguments = f"{f.name}, {f.value_type()}, {f.width}, {f.position}"
        yield f"    BEAMIO_ARRAY({arguments}, {f.length})" if f.length else f"    BEAMIO_FIELD({arguments})"


def views_header(kinds):
    for kind in kinds:
        if kind.element:
            yield f"struct {kind.name}_element : element_view<{kind.element.bits}> {{"
            yield "    using element_view::element_view;"
            yield from accessors(kind.element)
            yield "};"
        base, element = ("sequence_packet_view", f", {kind.name}_element") if kind.element else ("packet_view", "")
        yield f"struct {kind.name} : {base}<{kind.number}, {kind.fixed.bits}{element}> {{"
        yield f"    using {base}::{base};"
        yield from accessors(kind.fixed)
        if kind.element:
            yield f"    BEAMIO_SEQUENCE({kind.sequence_name})"
        yield "};"


def kind_of_function(kinds):
    yield "packet_kind packet_id::kind_of() const {"
    yield "    switch (id) {"
    for packet_id in sorted({kind.id for kind in kinds}):
        *older, newest = sorted((kind for kind in kinds if kind.id == packet_id), key=lambda k: k.version)
        choices = "".join(f"version == {kind.version} ? {kind.number} : " for kind in older)
        yield f"    case {packet_id}: return {choices}{newest.number};"
    yield "    default: return unknown_kind;"
    yield "    }"
    yield "}"


def layout_table(kinds):
    fields, rows = [], []

    def span(record):
        first = len(fields)
        fields.extend(record.fields)
        return f"{{fields + {first}, {len(record.fields)}}}, {record.bits}"

    for kind in kinds:
        fixed, element = span(kind.fixed), span(kind.element or Record())
        rows.append(f"    {{{fixed}, {element}, {kind.max_elements}}}, // {kind.name}")
    yield "using enum field_type;"
    yield "constexpr field_layout fields[] = {"
    yield from (f"    {{{FIELD_TYPES[f.letter]}, {f.width}, {f.position}, {f.length}}}," for f in fields)
    yield "};"
    yield "constinit const std::array<packet_layout, packet_kind_count> packet_layouts = {{"
    yield "    {},"
    yield from rows
    yield "}};"


def catalogue_source(kinds):
    yield "constinit const std::array<packet_kind_entry, packet_kind_count> packet_kind_table = {{"
    yield '    {"unknown", 0, 0},'
    yield from (f'    {{"{kind.name}", {kind.id}, {kind.version}}},' for kind in kinds)
    yield "}};"
    members = "".join(str(int(kind.starts_data)) for kind in reversed(kinds))
    yield f'const packet_kind_set data_start_kinds("{members}0");'
    yield from kind_of_function(kinds)
    yield from layout_table(kinds)


def write(path, includes, body):
    lines = ["// Generated from beamio/src/bmdataspec. Do not edit."]
    lines += ["#pragma once"] if path.suffix == ".hpp" else []
    lines += [f"#include <beamio/packet/{name}.hpp>" for name in includes]
    lines += ["", "namespace beamio {", "", *body, "", "} // namespace beamio", ""]
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text("\n".join(lines), encoding="utf-8")


def main(output, *descriptions):
    try:
        kinds = parse(descriptions)
    except Fault as fault:
        sys.exit(str(fault))
    write(pathlib.Path(output, "beamio/packet/kinds.hpp"), [], kinds_header(kinds))
    write(pathlib.Path(output, "beamio/packet/views.hpp"), ["packet_view"], views_header(kinds))
    write(pathlib.Path(output, "catalogue.cpp"), ["catalogue", "layout"], catalogue_source(kinds))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])

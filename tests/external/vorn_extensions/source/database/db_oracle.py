#!/usr/bin/env python3
"""An independent model of the game database for its tests.

  gen DIR SEED ROWS          write schema, data, extension and patch documents
  sbdv SCHEMA DOC OUT        write a binary table buffer ("SBDV") of a document
  pbdv SCHEMA DOC OUT        write a binary patch buffer ("PBDV") of a patch
  expect DIR SEED OP...      load the documents into SQLite in memory, apply
                             the operations and print the resulting rows and a
                             set of queries with their answers

Operations: populate:DOC, ext:ID:add|replace:DOC, patch:DOC, collapse.

Every row carries its layer id, an extension flag and its position, so row
order is ORDER BY ext, layer, pos. Values print as i<decimal>, f<hex bits>,
b0/b1, s<hex of the UTF-8 text>, or ~ for a null text.
"""
import random
import sqlite3
import struct
import sys
import xml.etree.ElementTree as ET

TYPES = ["generic", "bool", "int", "string", "float"]
LONG_MAX = (1 << 63) - 1
LONG_MIN = -(1 << 63)
ULONG_MAX = (1 << 64) - 1


# ---- C conversions ------------------------------------------------------------------

def _digits(text, base):
    """strtol's scan after the sign: (magnitude, any digit read)."""
    i = 0
    if base == 0:
        if text[:2].lower() == "0x" and len(text) > 2 and text[2] in "0123456789abcdefABCDEF":
            base, i = 16, 2
        elif text[:1] == "0":
            base = 8
        else:
            base = 10
    value, seen = 0, False
    while i < len(text):
        c = text[i].lower()
        d = "0123456789abcdef".find(c)
        if d < 0 or d >= base:
            break
        value = value * base + d
        seen = True
        i += 1
    return value, seen


def _split_sign(text):
    text = text.lstrip(" \t\n\r\f\v")
    negative = False
    if text[:1] in "+-" and text:
        negative = text[0] == "-"
        text = text[1:]
    return text, negative


def c_strtol(text):
    body, negative = _split_sign(text)
    value, _ = _digits(body, 0)
    value = -value if negative else value
    return max(LONG_MIN, min(LONG_MAX, value))


def c_strtoul(text):
    body, negative = _split_sign(text)
    value, _ = _digits(body, 0)
    if value > ULONG_MAX:
        return ULONG_MAX
    return (-value) & ULONG_MAX if negative else value


def int32(value):
    value &= 0xFFFFFFFF
    return value - (1 << 32) if value & 0x80000000 else value


def float32(text):
    return struct.unpack("<f", struct.pack("<f", float(text)))[0]


def to_bool(text):
    return 1 if text.lower() == "true" or text == "1" else 0


# ---- documents ----------------------------------------------------------------------

class Schema:
    def __init__(self, path):
        root = ET.parse(path).getroot()
        v = root.find("schemaVersion")
        self.version = int(v.get("version", "0")) if v is not None else 0
        self.tables = []
        for t in root.findall("table"):
            fields = []
            for f in t.findall("field"):
                kind = (f.get("type") or "int").lower()
                kind = kind if kind in TYPES else "int"
                fields.append((f.get("name", "")[:31], kind, f.get("key")))
            self.tables.append((t.get("name", "")[:31], fields))

    def field_names(self, table):
        return [f[0] for f in table[1]]


def field_text(element, name):
    child = element.find(name)
    if child is None or child.text is None:
        return None
    return child.text


def convert(kind, text):
    if kind == "bool":
        return to_bool(text)
    if kind == "int":
        return int32(c_strtol(text))
    if kind == "float":
        return float32(text)
    return text


def zero(kind):
    return {"bool": 0, "int": 0, "float": 0.0, "string": None}[kind]


# ---- binary writers -----------------------------------------------------------------

class StringBlock:
    """Texts in first-seen order, each once, NUL-terminated."""

    def __init__(self):
        self.data = bytearray()
        self.offsets = {}

    def add(self, text):
        if text not in self.offsets:
            self.offsets[text] = len(self.data)
            self.data += text.encode("utf-8") + b"\0"
        return self.offsets[text]


def pack_value(kind, text, strings):
    if text is None:
        return b"\0\0\0\0"
    if kind == "bool":
        return bytes([to_bool(text), 0, 0, 0])
    if kind == "int":
        return struct.pack("<i", int32(c_strtol(text)))
    if kind == "float":
        return struct.pack("<f", float32(text))
    if kind == "string":
        return struct.pack("<I", strings.add(text))
    return b"\0\0\0\0"


def write_sections(schema, root, strings, skip_without_id=False):
    out = bytearray()
    for k, table in enumerate(schema.tables):
        name, fields = table
        rows = root.findall(name)
        if skip_without_id and "id" not in [f[0] for f in fields]:
            rows = []
        out += struct.pack("<I", 0x2A2B0000 + k)
        out += struct.pack("<I", len(rows))
        for row in rows:
            out += struct.pack("<HH", 0x2A2D, k)
            for fname, kind, _ in fields:
                out += pack_value(kind, field_text(row, fname), strings)
    return out


def write_sbdv(schema_path, doc_path, out_path):
    schema = Schema(schema_path)
    root = ET.parse(doc_path).getroot()
    strings = StringBlock()
    body = write_sections(schema, root, strings)
    data = b"SBDV" + struct.pack("<I", schema.version) + body
    data += b"PRTS" + struct.pack("<I", len(strings.data)) + strings.data
    with open(out_path, "wb") as f:
        f.write(data)


def write_pbdv(schema_path, doc_path, out_path):
    schema = Schema(schema_path)
    root = ET.parse(doc_path).getroot()
    limit = int32(c_strtol(root.get("extensionLimit", "0"))) & ULONG_MAX
    strings = StringBlock()
    body = write_sections(schema, root, strings, skip_without_id=True)
    data = b"PBDV" + struct.pack("<QI", limit, schema.version) + body
    data += b"PRTS" + struct.pack("<Q", len(strings.data)) + strings.data
    with open(out_path, "wb") as f:
        f.write(data)


# ---- the model in SQLite ------------------------------------------------------------

def column(i):
    return "c%d" % i


class Model:
    def __init__(self, schema):
        self.schema = schema
        self.db = sqlite3.connect(":memory:")
        self.first_text = None
        sqltype = {"bool": "INTEGER", "int": "INTEGER", "float": "REAL", "string": "TEXT", "generic": "INTEGER"}
        for ti, (name, fields) in enumerate(schema.tables):
            cols = ", ".join("%s %s" % (column(i), sqltype[f[1]]) for i, f in enumerate(fields))
            self.db.execute("CREATE TABLE t%d (layer INTEGER, ext INTEGER, pos INTEGER%s)" %
                            (ti, (", " + cols) if cols else ""))

    def id_column(self, ti):
        names = self.schema.field_names(self.schema.tables[ti])
        return column(names.index("id")) if "id" in names else None

    def id_kind(self, ti):
        for name, kind, _ in self.schema.tables[ti][1]:
            if name == "id":
                return kind
        return None

    def insert(self, ti, layer, ext, pos, values):
        cols = ["layer", "ext", "pos"] + [column(i) for i in range(len(values))]
        self.db.execute("INSERT INTO t%d (%s) VALUES (%s)" % (ti, ", ".join(cols), ", ".join("?" * len(cols))),
                        [layer, ext, pos] + values)

    def row_values(self, ti, element, missing_string):
        values = []
        for fname, kind, _ in self.schema.tables[ti][1]:
            text = field_text(element, fname)
            if text is None:
                values.append(missing_string if kind == "string" else zero(kind))
            else:
                values.append(convert(kind, text))
        return values

    def populate(self, root):
        # A string field without text holds reference 0: the first text stored.
        for name, fields in self.schema.tables:
            for row in root.findall(name):
                for fname, kind, _ in fields:
                    text = field_text(row, fname)
                    if kind == "string" and text is not None and self.first_text is None:
                        self.first_text = text
        for ti, (name, _) in enumerate(self.schema.tables):
            for pos, row in enumerate(root.findall(name)):
                self.insert(ti, 0, 0, pos, self.row_values(ti, row, self.first_text))

    def first_with_id(self, ti, ident, excluded=()):
        idc = self.id_column(ti)
        if idc is None:
            return None
        skip = " AND rowid NOT IN (%s)" % ", ".join(str(r) for r in excluded) if excluded else ""
        return self.db.execute("SELECT rowid, layer FROM t%d WHERE %s = ?%s ORDER BY ext, layer, pos LIMIT 1" %
                               (ti, idc, skip), [ident]).fetchone()

    def update(self, ti, rowid, element):
        for i, (fname, kind, _) in enumerate(self.schema.tables[ti][1]):
            text = field_text(element, fname)
            if text is not None:
                self.db.execute("UPDATE t%d SET %s = ? WHERE rowid = ?" % (ti, column(i)), [convert(kind, text), rowid])

    def extension(self, root, ext_id, replace):
        layer = ext_id & 0xFFFFFFFF
        for ti, (name, _) in enumerate(self.schema.tables):
            pos = 0
            existing = set()
            for element in root.findall(name):
                target = None
                if replace:
                    text = field_text(element, "id")
                    if text is not None:
                        # Rows added by this extension are not searched.
                        target = self.first_with_id(ti, int32(c_strtol(text)), existing)
                if target is not None:
                    self.update(ti, target[0], element)
                    continue
                self.insert(ti, layer, 1, pos, self.row_values(ti, element, self.first_text))
                existing.add(self.db.execute("SELECT last_insert_rowid()").fetchone()[0])
                pos += 1

    def patch(self, root):
        limit = int32(c_strtol(root.get("extensionLimit", "0"))) & ULONG_MAX
        for ti, (name, _) in enumerate(self.schema.tables):
            for element in root.findall(name):
                text = field_text(element, "id")
                if text is None:
                    continue
                found = self.first_with_id(ti, int32(c_strtoul(text)))
                if found is None or found[1] > limit:
                    continue
                self.update(ti, found[0], element)

    def collapse(self):
        for ti in range(len(self.schema.tables)):
            idc = self.id_column(ti)
            if idc is None or self.id_kind(ti) != "int":
                continue
            self.db.execute("DELETE FROM t%d WHERE EXISTS (SELECT 1 FROM t%d AS e WHERE e.ext = 1 AND "
                            "e.%s = t%d.%s AND e.layer > t%d.layer)" % (ti, ti, idc, ti, idc, ti))

    # ---- answers ----

    def ordered(self, ti, where="", args=()):
        return self.db.execute(
            "SELECT * FROM (SELECT ROW_NUMBER() OVER (ORDER BY ext, layer, pos) - 1 AS idx, * FROM t%d) %s "
            "ORDER BY idx" % (ti, where), list(args)).fetchall()

    def dump(self, out):
        for ti, (name, fields) in enumerate(self.schema.tables):
            rows = self.ordered(ti)
            out.append("T %s %d" % (name, len(rows)))
            for r in rows:
                values = [encode(kind, r[4 + i]) for i, (_, kind, _) in enumerate(fields)]
                out.append(" ".join(["R", str(r[1]), str(r[2])] + values))


def encode(kind, value):
    if kind == "bool":
        return "b%d" % (1 if value else 0)
    if kind == "int" or kind == "generic":
        return "i%d" % value
    if kind == "float":
        return "f%08x" % struct.unpack("<I", struct.pack("<f", value))[0]
    if value is None:
        return "~"
    return "s" + value.encode("utf-8").hex()


def queries(model, rng, count, out):
    schema = model.schema
    for _ in range(count):
        ti = rng.randrange(len(schema.tables))
        name, fields = schema.tables[ti]
        rows = model.ordered(ti)
        if not fields:
            continue
        kind_of = rng.random()
        if kind_of < 0.6:
            filters = []
            for _ in range(rng.randint(1, 3)):
                fi = rng.randrange(len(fields))
                kind = fields[fi][1]
                if rows and rng.random() < 0.75:
                    value = rng.choice(rows)[4 + fi]
                else:
                    value = fresh_value(rng, kind)
                if kind == "string" and value is None:
                    value = "absent"
                filters.append((fi, rng.random() < 0.7, value))
            where = " AND ".join("%s %s ?" % (column(fi), "IS" if eq else "IS NOT") for fi, eq, _ in filters)
            hits = [r[0] for r in model.ordered(ti, "WHERE " + where, [v for _, _, v in filters])]
            parts = ["Q", name, str(len(filters))]
            for fi, eq, value in filters:
                parts += [fields[fi][0], "1" if eq else "0", encode(fields[fi][1], value)]
            out.append(" ".join(parts + [";", str(len(hits))] + [str(h) for h in hits]))
        elif kind_of < 0.8:
            idc = model.id_column(ti)
            if idc is None or model.id_kind(ti) != "int":
                continue
            ident = rng.choice(rows)[4 + [f[0] for f in fields].index("id")] if rows and rng.random() < 0.8 \
                else rng.randint(-1000, 100000)
            hit = model.ordered(ti, "WHERE %s = ?" % idc, [ident])
            out.append("I %s %d ; %d" % (name, ident, hit[0][0] if hit else -1))
        else:
            keys = [(fi, f) for fi, f in enumerate(fields) if f[2] and "." in f[2] and f[1] == "int"]
            if not keys or not rows:
                continue
            fi, f = rng.choice(keys)
            target_name, target_field = f[2].split(".", 1)
            r = rng.choice(rows)
            answer = -1
            targets = [i for i, t in enumerate(schema.tables) if t[0] == target_name]
            if targets:
                tj = targets[-1]
                names = schema.field_names(schema.tables[tj])
                if target_field in names and "id" in names:
                    # The row's value looked up by the foreign table's id: a join.
                    hit = model.db.execute(
                        "SELECT MIN(f.idx) FROM (SELECT ROW_NUMBER() OVER (ORDER BY ext, layer, pos) - 1 AS idx, * "
                        "FROM t%d) AS f WHERE f.%s = ?" % (tj, model.id_column(tj)), [r[4 + fi]]).fetchone()
                    answer = hit[0] if hit[0] is not None else -1
            out.append("F %s %d %s ; %d" % (name, r[0], f[0], answer))


def fresh_value(rng, kind):
    if kind == "bool":
        return rng.randint(0, 1)
    if kind == "int":
        return rng.randint(-50, 5000)
    if kind == "float":
        return rng.randint(-800, 800) / 8.0
    return rng.choice(WORDS + ["unheard", "nowhere"])


# ---- generator ----------------------------------------------------------------------

WORDS = ["roadster", "ster", "Aster", "coupe", "pe", "Zürich", "東京", "R&D", "<tag>", "a \"quoted\" word",
         "x", "Grand Prix", "prix", "rally", "ally", "speedway", "way", "ring", "night", "Ring"]


def int_text(rng, value):
    style = rng.random()
    if value >= 0 and style < 0.15:
        return hex(value)
    if value > 0 and style < 0.25:
        return "0%o" % value
    return str(value)


def bool_text(rng):
    return rng.choice(["true", "TRUE", "True", "1", "false", "0", "yes", "2", "FALSE"])


def float_text(rng):
    return repr(rng.randint(-8000, 8000) / 8.0) if rng.random() < 0.8 else rng.choice(["1e3", "0.125", "-2.5e2"])


SCHEMA = """<schema>
  <schemaVersion version="7"/>
  <table name="Maker">
    <field name="id" type="int" key="primary"/>
    <field name="name" type="string" size="64"/>
    <field name="country" type="STRING"/>
    <field name="founded"/>
  </table>
  <table name="Car">
    <field name="id" type="Int" key="primary"/>
    <field name="name" type="string"/>
    <field name="speed" type="float"/>
    <field name="enabled" type="bool"/>
    <field name="maker" type="int" key="Maker.id"/>
    <field name="className" type="string"/>
  </table>
  <table name="Track">
    <field name="id" type="int"/>
    <field name="name" type="string"/>
    <field name="length" type="Float"/>
    <field name="night" type="BOOL"/>
    <field name="bestCar" type="int" key="Car.id"/>
    <field name="ghost" type="int" key="Ghost.id"/>
    <field name="laps" type="int" key="Setting.value"/>
  </table>
  <table name="Setting">
    <field name="key" type="string"/>
    <field name="value" type="int"/>
    <field name="flag" type="bool"/>
  </table>
  <table name="Empty">
    <field name="id" type="int"/>
    <field name="note" type="string"/>
  </table>
</schema>
"""


def make_row(rng, table, fields, ident, omit, keep_strings=False):
    e = ET.Element(table)
    for fname, kind, _ in fields:
        if fname != "id" and rng.random() < omit and not (keep_strings and kind == "string"):
            continue
        c = ET.SubElement(e, fname)
        if fname == "id":
            c.text = int_text(rng, ident)
        elif kind == "int":
            c.text = int_text(rng, rng.randint(-20, 400))
        elif kind == "bool":
            c.text = bool_text(rng)
        elif kind == "float":
            c.text = float_text(rng)
        else:
            c.text = rng.choice(WORDS)
    return e


def write_doc(path, root):
    ET.ElementTree(root).write(path, encoding="utf-8", xml_declaration=False)


def generate(directory, seed, rows):
    rng = random.Random(seed)
    with open(directory + "/schema.xml", "w", encoding="utf-8") as f:
        f.write(SCHEMA)
    schema = Schema(directory + "/schema.xml")
    counts = {"Maker": max(1, rows // 4), "Car": rows, "Track": max(1, rows // 2), "Setting": max(1, rows // 8),
              "Empty": 0}
    ids = {}

    def build(kind, tag, omit, keep_strings, limit=None):
        root = ET.Element(tag)
        if limit is not None:
            root.set("extensionLimit", limit)
        ET.SubElement(root, "schemaVersion", version="7")
        elements = []
        for name, fields in schema.tables:
            n = counts[name] if kind == "data" else max(1, counts[name] // 3) if counts[name] else 0
            for i in range(n):
                if kind == "data":
                    ident = i * 3 + rng.randint(0, 2)
                else:
                    pool = ids.get(name, [0])
                    ident = rng.choice(pool) if rng.random() < 0.6 else rng.randint(0, rows * 4)
                ids.setdefault(name, []).append(ident)
                elements.append(make_row(rng, name, fields, ident, omit, keep_strings))
        if kind == "data":
            rng.shuffle(elements)  # tables interleave; each keeps its own order
        root.extend(elements)
        return root

    write_doc(directory + "/data.xml", build("data", "database", 0.1, False))
    write_doc(directory + "/ext5.xml", build("ext", "extension", 0.1, True))
    write_doc(directory + "/ext3.xml", build("ext", "extension", 0.2, True))
    # Binary patches overwrite whole rows, so the patch gives every field.
    write_doc(directory + "/patch.xml", build("patch", "patch", 0.0, True, rng.choice(["0", "3", "-1", "5"])))
    write_doc(directory + "/patch2.xml", build("patch", "patch", 0.0, True, "-1"))


def expect(directory, seed, ops):
    schema = Schema(directory + "/schema.xml")
    model = Model(schema)
    for op in ops:
        parts = op.split(":")
        if parts[0] == "populate":
            model.populate(ET.parse(directory + "/" + parts[1]).getroot())
        elif parts[0] == "ext":
            model.extension(ET.parse(directory + "/" + parts[3]).getroot(), int(parts[1], 0), parts[2] == "replace")
        elif parts[0] == "patch":
            model.patch(ET.parse(directory + "/" + parts[1]).getroot())
        elif parts[0] == "collapse":
            model.collapse()
        else:
            raise SystemExit("unknown operation " + op)
    out = []
    model.dump(out)
    queries(model, random.Random(seed), 300, out)
    print("\n".join(out))


def main():
    command = sys.argv[1]
    if command == "gen":
        generate(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    elif command == "sbdv":
        write_sbdv(sys.argv[2], sys.argv[3], sys.argv[4])
    elif command == "pbdv":
        write_pbdv(sys.argv[2], sys.argv[3], sys.argv[4])
    elif command == "expect":
        expect(sys.argv[2], int(sys.argv[3]), sys.argv[4:])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()

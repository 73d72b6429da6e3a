#!/usr/bin/env python3
"""An independent writer and reader of the scene graph's binary form.

    zndx_binary.py fixtures DIR   writes the fixture files into DIR
    zndx_binary.py dump FILE      prints the tree of FILE, one node a line

Every integer is a big-endian u32. A file: "ZNDX", the length of the rest,
the highest attribute id, the schema entry count, the schema entries
{index, name, attributes {id, name}}, then nodes {element index, node size,
attribute-block size, attribute records {id, value size, value}, content}.
"""
import gzip
import os
import struct
import sys

DATA_ELEMENTS = {"BINARYDATA", "TRANSFORM", "BOUNDINGBOX", "INVERSEBINDMATRIX"}


def u32(value):
    return struct.pack(">I", value & 0xFFFFFFFF)


def text(value):
    data = value.encode()
    return u32(len(data)) + data


def integer(value):
    return struct.pack(">i", value)


class File:
    """A schema numbered as the caller likes, and the nodes under it."""

    def __init__(self, attribute_count, schema):
        # schema: [(index, name, [(id, attribute name)])]
        self.attribute_count = attribute_count
        self.schema = schema
        self.index = {name: index for index, name, _ in schema}
        self.ids = {}
        for _, name, attributes in schema:
            for attribute_id, attribute_name in attributes:
                self.ids[attribute_name] = attribute_id
        self.size_fields = []  # offsets of every length field

    def node(self, element, attributes=(), content=b"", children=()):
        """A node as bytes; attributes are (name or id, encoded value)."""
        block = b""
        for name, value in attributes:
            attribute_id = self.ids[name] if isinstance(name, str) else name
            block += u32(attribute_id) + u32(len(value)) + value
        body = u32(len(block)) + block + content + b"".join(children)
        index = self.index[element] if isinstance(element, str) else element
        return u32(index) + u32(len(body)) + body

    def build(self, nodes):
        schema = b""
        for index, name, attributes in self.schema:
            schema += u32(index) + text(name) + u32(len(attributes))
            for attribute_id, attribute_name in attributes:
                schema += u32(attribute_id) + text(attribute_name)
        rest = u32(self.attribute_count) + u32(len(self.schema)) + schema + b"".join(nodes)
        return b"ZNDX" + u32(len(rest)) + rest


def size_field_offsets(data):
    """Offsets of the file length, name lengths, node sizes, block sizes and
    value sizes of a file."""
    offsets = [4]
    position = 16
    count = struct.unpack(">I", data[12:16])[0]
    for _ in range(count):
        offsets.append(position + 4)
        length = struct.unpack(">I", data[position + 4:position + 8])[0]
        position += 8 + length
        attributes = struct.unpack(">I", data[position:position + 4])[0]
        position += 4
        for _ in range(attributes):
            offsets.append(position + 4)
            length = struct.unpack(">I", data[position + 4:position + 8])[0]
            position += 8 + length

    names = schema_names(data)[0]

    def walk(start, end):
        while start < end:
            index, size, block = struct.unpack(">III", data[start:start + 12])
            offsets.extend([start + 4, start + 8])
            skipped = names.get(index) == "MYSTERY"
            cursor = start + 12
            while cursor < start + 12 + block:
                if not skipped:
                    offsets.append(cursor + 4)
                cursor += 8 + struct.unpack(">I", data[cursor + 4:cursor + 8])[0]
            # Data has no nodes; a reader skips an unregistered node whole.
            if names.get(index) not in DATA_ELEMENTS and not skipped:
                walk(cursor, start + 8 + size)
            start += 8 + size

    walk(position, len(data))
    return offsets


def schema_names(data):
    assert data[:4] == b"ZNDX"
    count = struct.unpack(">I", data[12:16])[0]
    position = 16
    elements, attributes = {}, {}
    for _ in range(count):
        index, length = struct.unpack(">II", data[position:position + 8])
        elements[index] = data[position + 8:position + 8 + length].decode()
        position += 8 + length
        attribute_count = struct.unpack(">I", data[position:position + 4])[0]
        position += 4
        for _ in range(attribute_count):
            attribute_id, length = struct.unpack(">II", data[position:position + 8])
            attributes[attribute_id] = data[position + 8:position + 8 + length].decode()
            position += 8 + length
    return elements, attributes, position


def dump(data):
    elements, attributes, position = schema_names(data)
    assert struct.unpack(">I", data[4:8])[0] == len(data) - 8
    lines = []

    def value_text(value):
        if len(value) == 4:
            return str(struct.unpack(">i", value)[0])
        if len(value) >= 4 and struct.unpack(">I", value[:4])[0] == len(value) - 4:
            return "'" + value[4:].decode() + "'"
        return value.hex()

    def walk(start, end, depth):
        while start < end:
            index, size, block = struct.unpack(">III", data[start:start + 12])
            name = elements[index]
            line = " " * depth + name
            cursor = start + 12
            while cursor < start + 12 + block:
                attribute_id, value_size = struct.unpack(">II", data[cursor:cursor + 8])
                value = data[cursor + 8:cursor + 8 + value_size]
                line += " %s=%s" % (attributes[attribute_id], value_text(value))
                cursor += 8 + value_size
            content_end = start + 8 + size
            if name in DATA_ELEMENTS:
                line += " data=" + data[cursor:content_end].hex()
                lines.append(line)
            else:
                lines.append(line)
                walk(cursor, content_end, depth + 1)
            start = content_end
        assert start == end

    walk(position, len(data), 0)
    return "\n".join(lines) + "\n"


def fixtures(folder):
    # Numbered unlike any running system: indices and ids shuffled and
    # sparse; "id" is listed under BINARYOBJECT, though the library declares
    # it on its base element; MYSTERY is an element nobody registers.
    schema = [
        (6, "MYSTERY", [(5, "mood")]),
        (2, "BINARYDATA", []),
        (7, "ZNDXDATABASE", []),
        (3, "LIBRARY", [(33, "type")]),
        (1, "BINARYOBJECT", [(17, "binaryDataSize"), (900, "id"), (12, "shininess")]),
        (4, "USERDATA", [(41, "object")]),
        (5, "XXX", []),
    ]

    def blob(f, name, data, links=(), extra=()):
        attributes = [("binaryDataSize", integer(len(data)))]
        if name is not None:
            attributes.append(("id", text(name)))
        attributes.extend(extra)
        children = [f.node("USERDATA", [("object", text(link))]) for link in links]
        children.append(f.node("BINARYDATA", content=data))
        return f.node("BINARYOBJECT", attributes, children=children)

    def database(f, libraries):
        return f.build([f.node("ZNDXDATABASE", children=libraries)])

    f = File(1000, schema)
    hidden = f.node("MYSTERY", [("mood", text("grim"))],
                    children=[blob(f, "hidden", b"secret"), f.node("MYSTERY", children=[blob(f, "deeper", b"x")])])
    library = f.node(
        "LIBRARY",
        # A record whose string length disagrees with its size is passed over.
        [("type", u32(10) + b"BINA"), ("type", text("BINARYOBJECT"))],
        children=[
            blob(f, "b", b"hello", extra=[("shininess", integer(7))]),
            hidden,
            blob(f, "body", bytes(range(256)) * 3),
            blob(f, None, b""),
            blob(f, "holder", b"abc", links=["#b", "c#b", "car|car_low#body", "#shader(body)", "rawfile"]),
        ])
    scene = database(f, [library])
    files = {
        "a": scene,
        "c": database(f, [f.node("LIBRARY", [("type", text("BINARYOBJECT"))], children=[blob(f, "b", b"from c")])]),
        "car_low": database(f, [f.node("LIBRARY", children=[blob(f, "body", b"low")])]),
        "rawfile": b"\x00\x01raw bytes, no form at all\xff",
    }
    files.update(bad_files())
    files["nodes"] = node_file()
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    with open(os.path.join(folder, "a.gz"), "wb") as out:
        out.write(gzip.compress(scene))
    with open(os.path.join(folder, "a.sizes"), "w") as out:
        out.write(" ".join(str(offset) for offset in size_field_offsets(scene)) + "\n")


def floats(*values):
    return struct.pack(">%df" % len(values), *values)


def matrix(translation=(0.0, 0.0, 0.0), scale=1.0):
    """16 floats, column by column."""
    x, y, z = translation
    return floats(scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, x, y, z, 1)


def node_file():
    """A root node with a plain child and a camera, and a skeleton; ids and
    indices numbered unlike ours."""
    f = File(60, [
        (1, "CAMERANODE", [(40, "isPerspective"), (41, "nearPlane"), (42, "farPlane"), (43, "FOV"), (44, "aspect")]),
        (2, "TRANSFORM", []),
        (3, "SKELETON", [(50, "matrixCount")]),
        (4, "NODE", [(30, "stopTraversal"), (31, "nickname")]),
        (5, "BOUNDINGBOX", []),
        (6, "ROOTNODE", []),
        (7, "INVERSEBINDMATRIX", []),
        (8, "XXX", [(2, "id")]),
        (9, "LIBRARY", [(20, "type")]),
        (10, "ZNDXDATABASE", []),
    ])

    def node(element, name, attributes=(), translation=(0.0, 0.0, 0.0), children=()):
        content = [f.node("TRANSFORM", content=matrix(translation)),
                   f.node("BOUNDINGBOX", content=floats(-1, -2, -3, 1, 2, 3))]
        return f.node(element, [("id", text(name))] + list(attributes), children=content + list(children))

    camera = node("CAMERANODE", "cam", [("isPerspective", integer(1)), ("nearPlane", floats(0.25)),
                                        ("farPlane", floats(500)), ("FOV", floats(60)), ("aspect", floats(1.5))])
    child = node("NODE", "child1", [("stopTraversal", integer(1))], translation=(0.0, 0.5, 0.0))
    root = node("ROOTNODE", "root", [("nickname", text("top"))], translation=(1.0, 2.0, 3.0), children=[child, camera])
    skeleton = f.node("SKELETON", [("matrixCount", integer(2)), ("id", text("skel"))],
                      children=[f.node("INVERSEBINDMATRIX", content=matrix(scale=2.0)),
                                f.node("INVERSEBINDMATRIX", content=matrix((4.0, 5.0, 6.0)))])
    return f.build([f.node("ZNDXDATABASE", children=[
        f.node("LIBRARY", [("type", text("NODE"))], children=[root]),
        f.node("LIBRARY", [("type", text("SKELETON"))], children=[skeleton]),
    ])])


def bad_files():
    """Small files each damaged in one way, named bad_<code>_<what> by the
    result their load must give (ok_ files load)."""
    schema = [
        (1, "ZNDXDATABASE", []),
        (2, "BINARYOBJECT", [(3, "binaryDataSize"), (4, "id")]),
        (3, "BINARYDATA", []),
    ]

    def scene(size=3, name="n", data=b"abc", attribute_count=4, element=2, node_size=None, block_size=None,
              attribute_id=3, data_element=True):
        f = File(attribute_count, schema)
        attributes = [(attribute_id, integer(size)), (4, text(name))]
        children = [f.node(3, content=data)] if data_element else []
        node = f.node(element, attributes, children=children)
        if node_size is not None:
            node = node[:4] + u32(node_size) + node[8:]
        if block_size is not None:
            node = node[:8] + u32(block_size) + node[12:]
        return f.build([f.node(1, children=[node])])

    cut = scene()
    # A user-data link with an empty text: a link to nothing.
    g = File(4, schema + [(4, "USERDATA", [(1, "object")])])
    empty_link = g.build([g.node(1, children=[
        g.node(2, [(3, integer(0)), (4, text("e"))], children=[g.node(4, [(1, text(""))]), g.node(3)])])])
    long_name = File(4, [(1, "Z" * 1024, [])]).build([])
    return {
        "ok_plain": scene(),
        "ok_empty_link": empty_link,
        "ok_string_4095": scene(name="s" * 4095),
        "bad_17_string_4096": scene(name="s" * 4096),
        "bad_17_index_zero": scene(element=0),
        "bad_17_index_past_schema": scene(element=4),
        "bad_17_attribute_id_past_count": scene(attribute_id=5),
        "bad_17_attribute_count_overflows": scene(attribute_count=0xFFFFFFFF),
        "bad_17_node_size_3": scene(node_size=3),
        "bad_17_node_past_parent": scene(node_size=0x100),
        "bad_17_block_past_node": scene(block_size=0x200),
        "bad_17_negative_data_size": scene(size=-1),
        "bad_17_data_size_past_file": scene(size=0x7FFFFFFF),
        "bad_17_name_1024": long_name,
        "bad_17_length_past_file": cut[:4] + u32(len(cut) - 8 + 4) + cut[8:],
        "bad_6_no_data_element": scene(size=0, data_element=False),
    }


def main():
    if sys.argv[1] == "fixtures":
        fixtures(sys.argv[2])
    elif sys.argv[1] == "dump":
        with open(sys.argv[2], "rb") as source:
            sys.stdout.write(dump(source.read()))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Generates memory map documents over the format's range, with the pools
each one must give, for the memory map directory test.

Usage: memory_maps.py SEED COUNT

Each map is printed as:
  MAP <ok|fail> <pools created before the failure> <trackAll 0|1> <assertAllowed 0|1>
  POOL <name> <parent name or -> <type> <size> <virtual> <shared> <tracked> <assertOnFail> <boundsCheck> <breakFailure>
  ... (in creation order; for a failing map only the pools that get made)
  XML <the document on one line>
  END
The expected values are worked out here from the values chosen, not by
parsing the text back.
"""
import random
import sys
from xml.sax.saxutils import quoteattr

INT64_MAX = (1 << 63) - 1
BLOCK_TYPES = ["HEAP", "ALLOC_ONLY", "CYCLIC"]
LEAF_TYPES = ["PHYSICAL", "VRAM"]


def spell_size(rng, n):
    """A text that reads as n bytes."""
    choices = ["dec", "hex", "oct", "blank", "junk", "kjunk"]
    if n % 1024 == 0:
        choices += ["kb"] * 3
    if n % 1048576 == 0:
        choices += ["mb"] * 3
    kind = rng.choice(choices)

    def number(v):
        form = rng.choice(["dec", "dec", "hex", "oct"])
        if form == "hex" and v:
            return rng.choice(["0x%x", "0X%X", "0x%X"]) % v
        if form == "oct" and v:
            return "0%o" % v
        return str(v)

    if kind == "dec":
        return str(n)
    if kind == "hex":
        return rng.choice(["0x%x", "0X%X"]) % n
    if kind == "oct":
        return "0%o" % n
    if kind == "blank":
        # Blanks before the number (strtoll skips them); no tabs, which
        # would need a character reference the engine reader keeps as text.
        return rng.choice([" ", "  "]) + str(n)
    if kind == "junk":
        # Text after the number that is no kb/mb suffix is ignored.
        return str(n) + rng.choice([" bytes", "b", "m", "gb", "K", "M B", "kib", "Kbyte"[1:]])
    if kind == "kjunk":
        return number(n) + rng.choice(["k", "m", "g", "GB"])
    if kind == "kb":
        return number(n // 1024) + rng.choice(["kb", "KB", "kB", "Kb"])
    return number(n // 1048576) + rng.choice(["mb", "MB", "mB", "Mb"])


def spell_align(rng, a):
    return rng.choice([str(a), "0x%x" % a, "0%o" % a])


class Pool:
    def __init__(self, name, parent, depth):
        self.name = name
        self.parent = parent
        self.depth = depth
        self.children = []
        self.attrs = {}
        self.overrides = []


def strtol0(text):
    """C strtol with base 0: the longest number at the start, 0 when none."""
    s = text.lstrip(" \t\n\r\f\v")
    sign = 1
    if s[:1] in "+-" and s:
        sign = -1 if s[0] == "-" else 1
        s = s[1:]
    if s[:2].lower() == "0x" and s[2:3] and s[2].lower() in "0123456789abcdef":
        digits, base, s = "0123456789abcdef", 16, s[2:]
    elif s[:1] == "0":
        digits, base = "01234567", 8
    else:
        digits, base = "0123456789", 10
    value = 0
    for c in s.lower():
        if c not in digits:
            break
        value = value * base + digits.index(c)
    return sign * value


def track_value(text, start):
    """The directory's reading of a track attribute."""
    t = start
    if text.lower() in ("true", "1"):
        t = True
    elif text.lower() in ("false", "0"):
        t = False
    if not t and strtol0(text) == 1:
        t = True
    return t


def slot_pool_size(size, slot):
    """Bytes of slots a bit-slot pool of `size` bytes keeps: each slot costs
    its bytes and one bit, the bits in 32-bit words with end markers."""
    trial = size * 8 // (slot * 8 + 1)
    table = (trial + 33) // 32 * 4
    count = (size - table) // slot if size > table else 0
    return count * slot


def make_map(rng, index):
    counter = [0]
    track_all = rng.random() < 0.2
    assert_allowed = rng.random() < 0.5

    def new_name(depth):
        counter[0] += 1
        base = "P%d_%d" % (index, counter[0])
        if rng.random() < 0.1:
            # Longer than a pool keeps (31) but within what the directory keeps (63).
            base += "_" + "x" * rng.randint(30, 50)
        return base

    created = []

    def build(parent, depth, budget):
        pool = Pool(new_name(depth), parent, depth)
        can_nest = depth < 3 and budget >= 65536
        leaf_kind = not can_nest and rng.random() < 0.25
        slot_size = None
        if not can_nest and not leaf_kind and rng.random() < 0.3:
            # A bit-slot pool: its slots and their bits share the size.
            slot_size = rng.choice([v for v in (8, 16, 24, 64, 96, 256, 4096) if v * 4 + 256 <= budget])
        if leaf_kind:
            ptype = rng.choice(LEAF_TYPES)
            size = rng.choice([4096, 1 << 20, 1536 << 20, 4096 << 20, 1 << 40])
            virtual = False
            shared = False
        else:
            ptype = rng.choice(BLOCK_TYPES)
            size = rng.randrange(4096, budget + 1, 16)
            if rng.random() < 0.4:
                size = max(4096, size // 1024 * 1024)
            virtual = rng.random() < (0.25 if depth == 0 else 0.08)
            shared = rng.random() < 0.6
        if slot_size:
            ptype = "SLOT"
            size = max(size, slot_size * 4 + 256)
        align = rng.choice([8, 16, 16, 32, 64, 256])
        a = pool.attrs
        a["name"] = pool.name
        a["type"] = ptype
        if slot_size:
            spelled = rng.choice([str(slot_size), "0x%x" % slot_size])
            if rng.random() < 0.3:
                # The win override's slot size wins; others are skipped.
                a["slotsize"] = str(rng.choice([8, 32]))
                pool.overrides.append({"platform": rng.choice(["mac", "Win"]), "slotsize": "512"})
                pool.overrides.append({"platform": "win", "slotsize": spelled})
            else:
                a["slotsize"] = spelled
        a["size"] = spell_size(rng, size)
        if align != 16 or rng.random() < 0.5:
            a["align"] = spell_align(rng, align)
        if virtual:
            a["virtual"] = "1"
        elif rng.random() < 0.1:
            a["virtual"] = rng.choice(["0", "true", "yes"])
        if not shared:
            a["shared"] = "0"
        elif rng.random() < 0.3:
            a["shared"] = rng.choice(["1", "false", "no", "00"])
        tracked = track_all
        if rng.random() < 0.5:
            text = rng.choice(["true", "TRUE", "True", "1", "0", "false", "FALSE", "2", "yes", "01", " 1", "-1"])
            a["track"] = text
            tracked = track_value(text, track_all)
        flags = {}
        for key in ("assertOnFail", "boundsCheck", "breakFailure"):
            on = rng.random() < 0.3
            if on:
                a[key] = "1"
            elif rng.random() < 0.1:
                a[key] = rng.choice(["0", "true", "2"])
            flags[key] = on

        # Overrides: only platform "win" applies, in order.
        for _ in range(rng.randint(0, 2)):
            o = {"platform": rng.choice(["win", "win", "Win", "mac", "", "win "])}
            applies = o["platform"] == "win"
            if rng.random() < 0.6 and not leaf_kind:
                lowest = slot_size * 4 + 256 if slot_size else 4096
                new_size = rng.randrange(lowest, max(budget, lowest) + 1, 16)
                o["size"] = spell_size(rng, new_size)
                if applies:
                    size = new_size
            if rng.random() < 0.3 and not leaf_kind and not slot_size:
                new_type = rng.choice(BLOCK_TYPES)
                o["type"] = new_type
                if applies:
                    ptype = new_type
            if rng.random() < 0.3 and not leaf_kind:
                value = rng.choice(["0", "1", "yes"])
                o["shared"] = value
                if applies and value in ("0", "1"):
                    shared = value == "1"
            if rng.random() < 0.2:
                o["track"] = "1"  # no effect in an override
            for key in ("assertOnFail", "boundsCheck", "breakFailure"):
                if rng.random() < 0.15:
                    value = rng.choice(["0", "1"])
                    o[key] = value
                    if applies:
                        flags[key] = value == "1"
            pool.overrides.append(o)

        if slot_size:
            size = slot_pool_size(size, slot_size)
        pool.expected = dict(type=ptype, size=size, virtual=virtual, shared=shared, tracked=tracked, flags=flags)
        created.append(pool)
        # Children fit in half of the block, whatever their alignment costs.
        if not leaf_kind and can_nest:
            room = (size if not virtual else 4 << 20) // 2
            for _ in range(rng.randint(0, 2)):
                if room < 8192:
                    break
                child_budget = min(room // 2, 1 << 20)
                child = build(pool, depth + 1, child_budget)
                pool.children.append(child)
                room -= child.expected["size"] + 4096 if not child.expected["virtual"] else 0
        return pool

    tops = []
    for _ in range(rng.randint(1, 5)):
        tops.append(build(None, 0, rng.choice([65536, 262144, 1 << 20, 2 << 20])))

    # A failing map: one pool (in creation order) made unbuildable.
    fail_at = None
    if rng.random() < 0.3:
        fail_at = rng.randrange(len(created))
        victim = created[fail_at]
        how = rng.choice(["lowercase", "unknown", "overflow", "overflow_mb", "negative", "zero",
                          "override_overflow", "physical_shared"])
        a = victim.attrs
        if how == "lowercase":
            a["type"] = victim.expected["type"].lower()
            victim.overrides = [o for o in victim.overrides if "type" not in o]
        elif how == "unknown":
            a["type"] = "SLAB"
            victim.overrides = [o for o in victim.overrides if "type" not in o]
        elif how in ("overflow", "overflow_mb", "negative", "zero"):
            a["size"] = {"overflow": str(INT64_MAX + 1), "overflow_mb": "%dmb" % (1 << 43),
                         "negative": "-%dkb" % rng.randint(1, 64), "zero": "0"}[how]
            victim.overrides = [o for o in victim.overrides if "size" not in o]
            if how == "zero":
                # Accounting pools accept a size of 0, and a virtual pool
                # is the memory system whatever its size.
                if victim.expected["type"] in LEAF_TYPES:
                    a["type"] = "HEAP"
                a.pop("virtual", None)
                victim.overrides = [o for o in victim.overrides if "type" not in o]
        elif how == "override_overflow":
            victim.overrides.append({"platform": "win", "size": "%dkb" % (1 << 54)})
        else:
            a["type"] = "PHYSICAL"
            a.pop("shared", None)
            a.pop("virtual", None)
            for o in victim.overrides:
                o.pop("shared", None)
                o.pop("type", None)

    def element(pool):
        parts = ["<memorypool"]
        for key, value in pool.attrs.items():
            parts.append(" %s=%s" % (key, quoteattr(value)))
        inner = ""
        for o in pool.overrides:
            inner += "<override" + "".join(" %s=%s" % (k, quoteattr(v)) for k, v in o.items()) + "/>"
        if rng.random() < 0.2:
            inner += "<note text='ignored'/>"
        for child in pool.children:
            inner += element(child)
        if inner:
            return "".join(parts) + ">" + inner + "</memorypool>"
        return "".join(parts) + "/>"

    body = "".join(element(t) for t in tops)
    if rng.random() < 0.3:
        body = "<!-- generated --><bucket pool='none'/>" + body
    xml = "<?xml version='1.0' encoding='utf-8'?><memorymap name=%s>%s</memorymap>" % (
        quoteattr("GEN_%d" % index), body)

    made = created if fail_at is None else created[:fail_at]
    lines = ["MAP %s %d %d %d" % ("ok" if fail_at is None else "fail", len(made), int(track_all),
                                  int(assert_allowed))]
    for pool in made:
        e = pool.expected
        lines.append("POOL %s %s %s %d %d %d %d %d %d %d" % (
            pool.name, pool.parent.name if pool.parent else "-", e["type"], e["size"], int(e["virtual"]),
            int(e["shared"]), int(e["tracked"]), int(e["flags"]["assertOnFail"]), int(e["flags"]["boundsCheck"]),
            int(e["flags"]["breakFailure"])))
    lines.append("XML " + xml)
    lines.append("END")
    return "\n".join(lines)


def main():
    seed = int(sys.argv[1])
    count = int(sys.argv[2])
    rng = random.Random(seed)
    for i in range(count):
        print(make_map(rng, i))


if __name__ == "__main__":
    main()

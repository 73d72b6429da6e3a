#!/usr/bin/env python3
"""The default data and the bundle's resources, read by tools nobody here
wrote: plistlib, json, xmllint, iconv and xml.etree. The resources are
assembled into a temporary folder by scripts/assemble-data, as the build
does.

  default_data_test.py SOURCE_DIR [BUNDLE]

With BUNDLE (the build's tzk4.app), its Contents/Info.plist is read too.
"""
import json
import os
import plistlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

SOURCE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
BUNDLE = sys.argv[2] if len(sys.argv) > 2 else None
DATA = os.path.join(SOURCE, "data")
RESOURCES = os.path.join(SOURCE, "shell", "Resources")
ASSEMBLE = os.path.join(SOURCE, "scripts", "assemble-data")
MAKE_LANGUAGE = os.path.join(SOURCE, "scripts", "make-language-files")

# Pools each reader looks up, by memory map.
POOLS = {
    "applicationMemoryMap64.xml": {
        "application start-up": ["APP", "APP_TEMPORARY", "WORKERS", "INPUT_SYSTEM", "APP_MESSAGE_QUEUE", "BROADCASTER",
                   "ZNDX_CROWD", "ZNDX_TRACK"],
        "start-up operations": ["HARDWARE_SETTINGS", "APP_TEMPORARY", "WORKERS"],
        "storage system": ["APP", "DATA_SET_WORKING", "ZNDX_STORAGE_REGISTER", "ZNDX_STORAGE_INTERFACE", "APP_TEMPORARY"],
    },
    "updateMemoryMap64.xml": {
        "application start-up": ["VEHICLE_SYSTEM", "INSTANT_REPLAY", "UPDATE_TEMPORARY"],
        "update task": ["UPDATE_TASK", "RACE_HISTORY", "UT_MESSAGE_QUEUE", "AUDIO_CODE", "PHYSICS_WORK", "ENTITY_SYSTEM",
                   "DEBUG", "VEHICLE_SYSTEM", "VEHICLE_PLACEMENT", "UPDATE_TEMPORARY", "SAVE_GAME", "RACE_MANAGER",
                   "PROGRESS_TRACK", "PFX", "OSD", "NETWORK", "SERVER", "SERVER_STATISTICS", "AI", "UNLOCKS",
                   "REPLAY", "GAME_MODES", "GHOST_LAP_RECORDER", "GHOST_LAP_MANAGER", "CUTSCENE", "SMALL_SYSTEMS",
                   "SKIDMARKS", "UPDATE_MARKS", "NEW_DATABASE", "NEW_CAREER", "ACHIEVEMENTS", "REWARDS",
                   "RESETLINES", "PROFILE_SETTINGS", "FE", "FE_UPDATE_GLUE", "CAR_SEQUENCE_REPLAY", "TRIGGER"],
    },
    "renderMemoryMap64.xml": {
        "storage system": ["ORNAMENT_MIPMAP_DATA"],
        "render task": ["RENDER_TASK", "MESSAGE_QUEUE"],
    },
}

WORKER_SETS = {
    "application start-up": ["storage"],
    "storage system": ["zndx_storage"],
    "update task": ["generic_workers"],
}

INFO_PLIST_KEYS = {
    "product information": ["CFBundleName", "DevGameName", "OskelAppID", "CFBundleVersion", "CFBundleShortVersionString",
               "OskelVersionSuffix"],
    "registry": ["OskelRegistryPath"],
    "Mac game start": ["OskelRegistryPath", "CFBundleVersion"],
    "application object": ["NSPrincipalClass", "NSMainNibFile"],
    "porting game object": ["OskelDeliveryMethod"],
}

OSKEL_INFO_KEYS = {
    "product information": [("InfoPlist", "ProductName"), ("InfoPlist", "DevName"), ("InfoPlist", "AppID"),
               ("InfoPlist", "GameCode"), ("InfoPlist", "Version"), ("InfoPlist", "VersionShort"),
               ("InfoPlist", "VersionSuffix"), ("BuildTag", "DataRevision"), ("BuildTag", "Date"),
               ("BuildTag", "User"), ("Documentation", "UseRemoteDocs"), ("Documentation", "Documents"),
               ("Features", "UseOskelUIAlerts")],
    "language support": [("LanguageSupport", "Text and Audio"), ("LanguageSupport", "Text only")],
}

# Keys every language's tables give (Oskel.strings is shared by all).
STRING_KEYS = {
    "menus and error dialogs": ["GenericUI.MenuItemAbout", "GenericUI.MenuItemHide", "GenericUI.QuitGame", "GenericUI.MenuTitleEdit",
               "GenericUI.MenuItemUndo", "GenericUI.MenuItemCut", "GenericUI.MenuItemCopy", "GenericUI.MenuItemPaste",
               "GenericUI.MenuItemClear", "GenericUI.MenuItemSelectAll", "GenericUI.MenuTitleOptions",
               "GenericUI.MenuItemTakeScreenshot", "GenericUI.MenuTitlePause", "GenericUI.MenuTitleResizeWindow",
               "Oskel.OskelSupportURL"],
    "product information": ["GameInfo.AppDisplayName"],
    "Mac game start": ["Startup.Quit", "GenericUI.CannotUsePreferencesFolderMessageMajor",
               "GenericUI.CannotUsePreferencesFolderMessageMinor"],
    "languages and region": ["LanguageNames.en", "LanguageNames.fr"],
    "language support": ["Startup.Text_and_Audio", "Startup.Text_only", "Startup.Free_language_pack_available",
               "Startup.In-game_Text_and_Audio_only", "Startup.In-game_Text_only", "Startup.In-game_Audio_only",
               "Startup.Documentation_and_Front_Panel", "Startup.Partial_Docs_and_Front_Panel",
               "Startup.Front_End_Panel"],
    "support report": ["Oskel.OskelSupportEmail"],
}

STOCK_ALERTS = {
    "application object": ["kErrorShouldWeQuit"],
    "languages and region": ["kErrorChangeRequiresManualRelaunch"],
    "toolbox step": ["kErroriCloudStorageNotAvailable"],
    "menus and error dialogs": ["kErrorLaunchedFromDVD"],
    "display start-up": ["kErrorInsufficientVRAM", "kErrorCouldNotFindGLDevice", "kErrorBelowMinimumVRAM",
               "kErrorBelowRecommendedVRAM"],
}

LANGUAGE_KEYS = ["lng_pc_app_failure_title", "lng_pc_app_failure_no_device", "lng_pc_hardware_error_title",
                 "lng_pc_error_sse3_incompatibility", "lng_pc_hardware_error_message",
                 "lng_pc_remote_session_error_title", "lng_pc_remote_session_error", "lng_pc_already_running"]

# The ".strings" entry pattern: one quoted key, "=", the text up to the last
# quote that only blanks and a semicolon follow.
ENTRY = re.compile(r'"([^"\n]*)"[ \t]*=[ \t]*"([^\n]*)"[ \t]*;[ \t]*$', re.M)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def read_text(path):
    return read_bytes(path).decode("utf-8")


def strings_table(path):
    raw = read_bytes(path)
    if raw.startswith(b"\xff\xfe") or raw.startswith(b"\xfe\xff"):
        text = raw.decode("utf-16")
    else:
        text = raw.decode("utf-8")
    return dict(ENTRY.findall(text))


def assemble(data, output, extra=()):
    return subprocess.run([sys.executable, ASSEMBLE, data, RESOURCES, output,
                           "--set", "TZ_BUILD_REVISION=42", "--set", "TZ_BUILD_DATE=2026-12-17 10:00:00 UTC",
                           "--set", "TZ_BUILD_USER=ci", *extra], capture_output=True, text=True)


def xml_files(*roots):
    for root in roots:
        for folder, _, names in os.walk(root):
            for name in names:
                if name.endswith((".xml", ".plist", ".plist.in")):
                    yield os.path.join(folder, name)


def read_language_file(data):
    """An independent reader of the compiled language file: {identifier: text}."""
    def u32(at):
        return struct.unpack_from(">I", data, at)[0]
    assert data[0:4] == b"LNGT" and data[8:12] == b"HSHS" and data[28:32] == b"HSHT"
    buckets, seed, multiplier = u32(16), u32(20), u32(24)
    at = 36 + 8 * buckets
    assert data[at:at + 4] == b"SIDA"
    count = u32(at + 8)
    pairs = [struct.unpack_from(">II", data, at + 12 + 8 * i) for i in range(count)]
    at += 12 + 8 * count
    assert data[at:at + 4] == b"SIDB"
    ids = data[at + 8:at + 8 + u32(at + 4)]
    at += 8 + u32(at + 4)
    assert data[at:at + 4] == b"LNGB"
    texts = data[at + 8:at + 8 + u32(at + 4)]
    assert at + 8 + u32(at + 4) == len(data)
    out = {}
    for index, (i, t) in enumerate(pairs):
        ident = ids[i:ids.index(b"\0", i)].decode()
        h = seed
        for b in ident.encode():
            h = (h * multiplier + (b - 256 if b >= 128 else b)) & 0xFFFFFFFF
        first, n = struct.unpack_from(">II", data, 36 + 8 * (h % buckets))
        assert first <= index < first + n, ident + " is outside its bucket"
        out[ident] = texts[t:texts.index(b"\0", t)].decode()
    return out


class Assembled(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="tzk4res")
        cls.out = os.path.join(cls.folder, "Resources")
        result = assemble(DATA, cls.out)
        if result.returncode != 0:
            raise RuntimeError(result.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_every_xml_and_property_list_is_well_formed(self):
        files = list(xml_files(DATA, RESOURCES, self.out))
        self.assertGreater(len(files), 15)
        for path in files:
            result = subprocess.run(["xmllint", "--noout", path], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, path + ": " + result.stderr)

    def test_property_lists_read_with_plistlib(self):
        info = plistlib.loads(read_bytes(os.path.join(RESOURCES, "Info.plist.in")))
        for reader, keys in INFO_PLIST_KEYS.items():
            for key in keys:
                self.assertIn(key, info, f"{reader}: Info.plist lacks {key}")
        self.assertEqual(info["OskelRegistryPath"], "Oskel/Strevanta/Preferences Data")
        self.assertEqual(info["OskelDeliveryMethod"], 1)
        self.assertTrue(re.fullmatch(r"[0-9]+", info["OskelAppID"]))
        if BUNDLE and os.path.exists(os.path.join(BUNDLE, "Contents", "Info.plist")):
            self.assertEqual(plistlib.loads(read_bytes(os.path.join(BUNDLE, "Contents", "Info.plist"))), info)

        packs = plistlib.loads(read_bytes(os.path.join(self.out, "datapacks.plist")))
        self.assertEqual(packs["InstallOnFirstRun"], [])

        menu = plistlib.loads(read_bytes(os.path.join(self.out, "MainMenu.plist")))
        application = menu["Items"][0]
        titles = [item.get("Title") for item in application["Items"] if not item.get("Separator")]
        self.assertEqual(titles[0], "About OskelGame")
        self.assertEqual(titles[1], "Hide OskelGame")
        self.assertTrue(titles[-1].startswith("Quit "))
        tags = {item.get("Title"): item.get("Tag") for item in application["Items"]}
        self.assertEqual((tags["About OskelGame"], tags["Hide OskelGame"], tags[titles[-1]]), (1, 2, 3))
        self.assertEqual(menu["Items"][-1]["Tag"], 1000, "the last item holds the documentation")
        self.assertGreater(len(menu["Items"]), 1)

    def test_product_information_reads_with_json(self):
        info = json.loads(read_text(os.path.join(self.out, "OskelInfo.json")))
        self.assertEqual(set(info), {"InfoPlist", "BuildTag", "Documentation", "LanguageSupport", "Features"})
        for reader, keys in OSKEL_INFO_KEYS.items():
            for section, key in keys:
                self.assertIn(key, info[section], f"{reader}: OskelInfo.json lacks {section}/{key}")
        self.assertEqual(info["BuildTag"], {"DataRevision": "42", "Date": "2026-12-17 10:00:00 UTC", "User": "ci"})
        self.assertEqual(info["Documentation"]["Documents"], {})
        self.assertEqual(info["LanguageSupport"], {"Text and Audio": ["en"], "Text only": ["fr"]})
        self.assertIs(info["Features"]["UseOskelUIAlerts"], False)
        plist = plistlib.loads(read_bytes(os.path.join(RESOURCES, "Info.plist.in")))
        self.assertEqual(info["InfoPlist"]["AppID"], plist["OskelAppID"])
        self.assertEqual(info["InfoPlist"]["DevName"], plist["DevGameName"])
        self.assertEqual(info["InfoPlist"]["VersionShort"], plist["CFBundleShortVersionString"])
        self.assertEqual(info["InfoPlist"]["Version"], plist["CFBundleVersion"])
        self.assertEqual(info["InfoPlist"]["VersionSuffix"], plist["OskelVersionSuffix"])
        # Every language of the support titles has its folder.
        for codes in info["LanguageSupport"].values():
            for code in codes:
                self.assertTrue(os.path.isdir(os.path.join(self.out, code + ".lproj")), code)

    def test_string_tables_hold_every_key_in_every_language(self):
        en = os.path.join(self.out, "en.lproj", "Localizable.strings")
        raw = read_bytes(en)
        self.assertEqual(raw[:2], b"\xff\xfe", "the English table is UTF-16 with a byte-order mark")
        converted = subprocess.run(["iconv", "-f", "UTF-16", "-t", "UTF-8", en], capture_output=True)
        self.assertEqual(converted.returncode, 0, converted.stderr)
        self.assertEqual(converted.stdout.decode("utf-8"), raw.decode("utf-16"))
        shared = strings_table(os.path.join(self.out, "Oskel.strings"))
        for language in ("en", "fr"):
            table = dict(shared)
            table.update(strings_table(os.path.join(self.out, language + ".lproj", "Localizable.strings")))
            for reader, keys in STRING_KEYS.items():
                for key in keys:
                    self.assertTrue(table.get(key), f"{reader}: {language} has no text for {key}")
            minor = table["GenericUI.CannotUsePreferencesFolderMessageMinor"]
            self.assertEqual(minor.count("%@"), 1, "one string argument: the folder")
        self.assertEqual(strings_table(os.path.join(self.out, "fr.lproj", "Localizable.strings"))["Startup.Quit"],
                         "Quitter")

    def test_stock_alerts_and_rules(self):
        stock = ET.parse(os.path.join(self.out, "machine_rules_stock.xml")).getroot()
        self.assertEqual(stock.tag, "stock")
        alerts = {a.get("id"): a for a in stock.findall("stockalert")}
        lang = "{http://www.w3.org/XML/1998/namespace}lang"
        for reader, ids in STOCK_ALERTS.items():
            for ident in ids:
                self.assertIn(ident, alerts, f"{reader}: no stock alert {ident}")
                alert = alerts[ident]
                for element in ("title", "body"):
                    self.assertEqual(sorted(e.get(lang) for e in alert.findall(element)), ["en", "fr"], ident)
                default = alert.find("buttons/default")
                self.assertIsNotNone(default, ident)
                self.assertEqual(sorted(e.get(lang) for e in default.findall("label")), ["en", "fr"], ident)
        for ident in ("kErrorBelowMinimumVRAM", "kErrorBelowRecommendedVRAM"):
            for body in alerts[ident].findall("body"):
                self.assertEqual(body.text.count("%s"), 2, "minimum and recommended sizes")
        rules = ET.parse(os.path.join(self.out, "machine_rules.xml")).getroot()
        self.assertEqual(rules.tag, "gameinfo")
        self.assertTrue(re.fullmatch(r"[0-9]+", rules.find("date").text))
        self.assertEqual(rules.findall("spec"), [])

    def test_memory_maps_hold_every_pool_start_up_looks_up(self):
        names = {}
        for file, by_part in POOLS.items():
            root = ET.parse(os.path.join(self.out, "Data", "system", file.lower())).getroot()
            self.assertEqual(root.tag, "memorymap")
            pools = [p.get("name") for p in root.iter("memorypool")]
            self.assertEqual(len(pools), len(set(pools)), f"{file}: a pool name twice")
            names[root.get("name")] = set(pools)
            for reader, wanted in by_part.items():
                for pool in wanted:
                    self.assertIn(pool, pools, f"{reader}: {file} has no pool {pool}")
        self.assertEqual(set(names), {"APPLICATION", "UPDATE", "RENDER"})
        self.assertNotIn("STORAGE_MANAGER", set().union(*names.values()), "the storage map stays built in")

    def test_worker_map_holds_the_sets_start_up_looks_up(self):
        root = ET.parse(os.path.join(self.out, "Data", "system", "workermap.xml")).getroot()
        threads = {t.get("name") for t in root.findall("workerThread")}
        sets = {s.get("name"): s for s in root.findall("workerSet")}
        for reader, wanted in WORKER_SETS.items():
            for name in wanted:
                self.assertIn(name, sets, f"{reader}: no worker set {name}")
                workers = [w.get("thread") for w in sets[name].findall("worker")]
                self.assertEqual(len(workers), 2, name + ": two workers for two cores")
                self.assertTrue(set(workers) <= threads, name)

    def test_hardware_settings(self):
        system = os.path.join(self.out, "Data", "system")
        config = ET.parse(os.path.join(system, "hardware_settings_config.xml")).getroot()
        self.assertEqual(config.tag, "hardware_settings_config")
        self.assertEqual(config.get("version"), "21")
        strategy = config.find("cpu/threadStrategy")
        for key in ("dataSetMonitorProcessor", "workerMapFile", "updateProcessor", "applicationProcessor",
                    "forceFeedbackProcessor"):
            self.assertIsNotNone(strategy.get(key), key)
            self.assertLessEqual(len(strategy.get(key)), 63, "attribute values hold 63 characters")
        self.assertEqual(strategy.get("workerMapFile"), "system/workerMap.xml")
        self.assertIn(config.find("motion").get("enabled"), ("true", "false"))
        resolution = config.find("graphics_card/resolution")
        self.assertIsNotNone(resolution.find("refreshRate"), "the display-mode checks need it")
        options = ET.parse(os.path.join(system, "oskel_hardware_settings_options.xml")).getroot()
        self.assertEqual(options.tag, "hardware_settings_options")
        categories = {c.get("name"): [o.get("name") for o in c.findall("option")] for c in options.findall("category")}
        self.assertEqual(categories["graphicsDetail"], ["ultralow", "low", "medium", "high", "ultra"])
        self.assertIn("on", categories["safe_mode"])
        self.assertIn("off", categories["multisampling"])
        for ref in options.iter("ref"):
            self.assertIn(ref.get("option"), categories[ref.get("category")])
        for name in ("hardware_settings_restrictions.xml", "hardware_settings_ratings.xml"):
            root = ET.parse(os.path.join(system, name)).getroot()
            self.assertEqual(root.tag, "hardware_settings_restrictions", name)
        ratings = ET.parse(os.path.join(system, "hardware_settings_ratings.xml")).getroot()
        for scope in ("cpu", "graphics_card", "systemInfo"):
            self.assertIsNotNone(ratings.find(scope), "rates " + scope)
        for element in config.iter():
            self.assertLessEqual(len(element.tag), 31)
            for key, value in element.attrib.items():
                self.assertLessEqual(len(key), 31)

    def test_data_sets_name_files_that_exist(self):
        data = os.path.join(self.out, "Data")
        boot = ET.parse(os.path.join(data, "system", "boot_data.xml")).getroot()
        self.assertEqual(boot.tag, "dataset")
        text = read_text(os.path.join(data, "system", "boot_data.xml"))
        self.assertIn("%sku%", text)
        self.assertIn("%flowsuffix%", text)
        for element in boot:
            self.assertEqual(element.tag, "binary")
            self.assertEqual(element.get("processor"), "BootPreload")
            self.assertEqual(element.get("map"), "APPLICATION")
            path = element.get("filename").replace("%flowsuffix%", "")
            self.assertTrue(os.path.isfile(os.path.join(data, path.lower())), path)
        language = ET.parse(os.path.join(data, "language", "language_base_data.xml")).getroot()
        self.assertEqual(language.tag, "dataset")
        for code in ("eng", "use", "fre"):
            for element in language:
                self.assertEqual(element.get("processor"), "LanguageDataManager")
                path = element.get("filename").replace("%language%", code)
                strings = read_language_file(read_bytes(os.path.join(data, path.lower())))
                self.assertEqual(sorted(strings), sorted(LANGUAGE_KEYS), code)
        fre = read_language_file(read_bytes(os.path.join(data, "language", "fre", "language_base.lng")))
        self.assertEqual(fre["lng_pc_already_running"], "%S est déjà lancé !")

    def test_data_root_is_lower_cased_and_keeps_every_file(self):
        data = os.path.join(self.out, "Data")
        sources = set()
        for top in os.listdir(DATA):
            if os.path.isdir(os.path.join(DATA, top)):
                for folder, _, names in os.walk(os.path.join(DATA, top)):
                    for name in names:
                        sources.add(os.path.relpath(os.path.join(folder, name), DATA))
        for relative in sources:
            copy = os.path.join(data, relative.lower())
            self.assertEqual(read_bytes(copy), read_bytes(os.path.join(DATA, relative)), relative)
        for folder, dirs, names in os.walk(data):
            for name in dirs + names:
                self.assertEqual(name, name.lower())
        self.assertTrue(os.path.isfile(os.path.join(self.out, "vfs-config.xml")))
        self.assertFalse(os.path.exists(os.path.join(self.out, "README.md")))
        self.assertFalse(os.path.exists(os.path.join(self.out, "first_run_registry.tsv")))

    def test_vfs_description_has_an_sku_group(self):
        root = ET.parse(os.path.join(self.out, "vfs-config.xml")).getroot()
        self.assertEqual((root.tag, root.get("version")), ("vfs", "1.0"))
        groups = root.findall("group")
        self.assertTrue(any(g.get("sku") for g in groups))
        for group in groups:
            for name in group.get("sku").split(","):
                self.assertIn(name, ("dvd", "drm", "mas", "stm"))

    def test_arguments_and_registry_oracle(self):
        lines = read_text(os.path.join(DATA, "m1_arguments.txt")).split("\n")
        arguments = [line for line in lines if line]
        self.assertEqual(arguments[-2:], ["-novramcheck", "-logging"])
        setreg = re.compile(r'-setreg_name="([^"]+)"value="([^"]+)"$')
        written = dict(setreg.match(a).groups() for a in arguments if a.startswith("-setreg_"))
        self.assertEqual(written, {"SoftwareUpdatedCanCheck": "0", "GameOptionsDialogShown": "1",
                                   "GameOptionsDialogShouldShow": "0", "DontShowOskelNetWarningAgain": "1"})
        rows = [line.split("\t") for line in read_text(os.path.join(DATA, "first_run_registry.tsv")).split("\n") if line and not line.startswith("#")]
        self.assertEqual(rows[0], ["key", "name", "type", "value"])
        seen = set()
        for row in rows[1:]:
            self.assertEqual(len(row), 4, row)
            key, name, kind, value = row
            self.assertTrue(key.startswith("HKEY_CURRENT_USER\\Software\\"), key)
            self.assertIn(kind, ("dword", "qword", "double", "string"))
            if kind in ("dword", "qword"):
                int(value)
            elif kind == "double":
                float(value)
            self.assertNotIn((key.lower(), name.lower()), seen, "each value once")
            seen.add((key.lower(), name.lower()))
        oracle = {name: value for key, name, kind, value in rows[1:]}
        for name, value in written.items():
            self.assertEqual(oracle[name], value, name)


class BadInput(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tzk4bad")

    def tearDown(self):
        shutil.rmtree(self.folder)

    def data_copy(self):
        copy = os.path.join(self.folder, "data")
        shutil.copytree(DATA, copy)
        return copy

    def test_two_sources_lowering_to_one_name_fail_the_assembly(self):
        data = self.data_copy()
        shutil.copyfile(os.path.join(data, "system", "workerMap.xml"), os.path.join(data, "system", "WorkerMap.xml"))
        out = os.path.join(self.folder, "Resources")
        result = assemble(data, out)
        self.assertEqual(result.returncode, 1)
        self.assertIn("workermap.xml", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(out, "Data")), "no half-built data root")

    def test_a_bad_language_table_fails_and_writes_nothing(self):
        cases = {
            "repeated": "id\teng\nx\ta\nx\tb\n",
            "short row": "id\teng\tfre\nx\ta\n",
            "no header": "# nothing\n",
            "empty text": "id\teng\nx\t\n",
        }
        for name, text in cases.items():
            table = os.path.join(self.folder, "table.tsv")
            with open(table, "w") as f:
                f.write(text)
            out = os.path.join(self.folder, "out-" + name.replace(" ", "_"))
            result = subprocess.run([sys.executable, MAKE_LANGUAGE, table, out], capture_output=True, text=True)
            self.assertEqual(result.returncode, 1, name)
            self.assertTrue(result.stderr.startswith("make-language-files: "), name)
            self.assertFalse(os.path.exists(out), name)

    def test_an_unknown_build_value_fails(self):
        out = os.path.join(self.folder, "Resources")
        result = subprocess.run([sys.executable, ASSEMBLE, DATA, RESOURCES, out], capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("@TZ_BUILD_", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(out, "Data")))

    def test_escapes_and_non_ascii_identifiers_round_trip(self):
        table = os.path.join(self.folder, "table.tsv")
        with open(table, "w", encoding="utf-8") as f:
            f.write("id\teng\nline\ta\\nb\\tc\\\\d\nclé\tvaleur\n")
        out = os.path.join(self.folder, "out")
        subprocess.run([sys.executable, MAKE_LANGUAGE, table, out], check=True)
        strings = read_language_file(read_bytes(os.path.join(out, "eng", "language_base.lng")))
        self.assertEqual(strings, {"line": "a\nb\tc\\d", "clé": "valeur"})

    def test_the_shipped_data_is_unchanged_by_the_assembly(self):
        before = {}
        for folder, _, names in os.walk(DATA):
            for name in names:
                path = os.path.join(folder, name)
                before[path] = read_bytes(path)
        assemble(DATA, os.path.join(self.folder, "Resources"))
        after = {}
        for folder, _, names in os.walk(DATA):
            for name in names:
                path = os.path.join(folder, name)
                after[path] = read_bytes(path)
        self.assertEqual(before, after)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

"""Runs ExternalEditorInstaller.exe under Wine against the prefix's registry
and application-data folder: every photo manager's registration and removal
read back with `reg export`, the Lightroom preset loaded by lua5.4, refused
command lines changing nothing, and every mode's message and exit code.
Message boxes are answered by installer_run.

    installer_test.py <ExternalEditorInstaller.exe> <installer_run.exe> <scripts/wine-run>
"""
import os
import re
import shutil
import subprocess
import sys
import atexit
import tempfile

INSTALLER, RUNNER, WINE_RUN = sys.argv[1:4]
failures = []
work = tempfile.mkdtemp(prefix="installer_test_")
atexit.register(shutil.rmtree, work, True)

# The keys of the photo managers (all of them, so that a run starts clean).
VENDORS = [r"Software\Alien Skin", r"Software\Corel", r"Software\ACD Systems", r"Software\bibblelabs.com",
           r"Software\Velmora\External Editor Installer"]
CAPTION = "External Editor Installer"
PATH = r"C:\Program Files\Noirvane\NoirvaneLR.exe"


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def wine(*args):
    return subprocess.run([WINE_RUN, *args], capture_output=True, timeout=120)


def win(path):
    return "Z:" + path.replace("/", "\\")


def unix(path):
    # Through wine-run, so that the path is the project prefix's whatever the caller's environment.
    return wine("winepath.exe", "-u", path).stdout.decode("utf-8", "replace").strip()


appdata_win = wine("cmd", "/c", "echo", "%APPDATA%").stdout.decode("utf-8", "replace").strip()
APPDATA = unix(appdata_win)
assert APPDATA and os.path.isdir(APPDATA), f"no application-data folder ({appdata_win!r} -> {APPDATA!r})"
LIGHTROOM = os.path.join(APPDATA, "Adobe", "Lightroom")
PRESETS = os.path.join(LIGHTROOM, "External Editor Presets")

# The programs registered exist: the installer refuses a path to nothing.
made_programs = []


def make_program(path):
    file = unix(path)
    assert file.startswith("/"), path
    os.makedirs(os.path.dirname(file), exist_ok=True)
    with open(file, "wb") as f:
        f.write(b"MZ")
    made_programs.append(file)


# ---- Registry: .reg files in and out ----
def reg_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def reg_import(lines):
    path = os.path.join(work, "seed.reg")
    with open(path, "w", encoding="utf-16") as f:
        f.write("Windows Registry Editor Version 5.00\r\n\r\n" + "\r\n".join(lines) + "\r\n")
    r = wine("reg", "import", win(path))
    assert r.returncode == 0, r.stderr


def parse_reg(text):
    tree, key = {}, None
    text = re.sub(r"\\\r?\n\s*", "", text)  # continued hex lines
    for line in text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            key = line[1:-1]
            tree[key] = {}
            continue
        m = re.match(r'^(@|"(?:[^"\\]|\\.)*")=(.*)$', line)
        if not m or key is None:
            continue
        name = "" if m.group(1) == "@" else re.sub(r"\\(.)", r"\1", m.group(1)[1:-1])
        data = m.group(2)
        if data.startswith('"'):
            value = ("REG_SZ", re.sub(r"\\(.)", r"\1", data[1:-1]))
        elif data.startswith("dword:"):
            value = ("REG_DWORD", int(data[6:], 16))
        elif data.startswith("hex(7):"):
            raw = bytes(int(b, 16) for b in data[7:].split(",") if b)
            value = ("REG_MULTI_SZ", raw.decode("utf-16-le").split("\0"))
        else:
            value = ("OTHER", data)
        tree[key][name] = value
    return tree


def snapshot():
    path = os.path.join(work, "out.reg")
    r = wine("reg", "export", r"HKCU\Software", win(path), "/y")
    assert r.returncode == 0, r.stderr
    with open(path, encoding="utf-16") as f:
        tree = parse_reg(f.read())
    prefixes = tuple("HKEY_CURRENT_USER\\" + v for v in VENDORS)
    return {k: v for k, v in tree.items() if k.startswith(prefixes)}


def reset(seed=()):
    reg_import([f"[-HKEY_CURRENT_USER\\{v}]" for v in VENDORS] + list(seed))
    shutil.rmtree(os.path.join(APPDATA, "Adobe"), ignore_errors=True)


# ---- Running the installer ----
def run(*arguments):
    """Runs the installer once per argument text (together); returns [(messages, exit code)]."""
    files = []
    for i, a in enumerate(arguments):
        args, report = os.path.join(work, f"args{i}.txt"), os.path.join(work, f"report{i}.txt")
        with open(args, "w", encoding="utf-8", newline="") as f:
            f.write(a)
        files += [win(args), win(report)]
    r = wine(RUNNER, win(INSTALLER), *files)
    assert r.returncode == 0, f"installer_run failed: {r.returncode} {r.stderr[-500:]!r}"
    results = []
    for i, a in enumerate(arguments):
        with open(os.path.join(work, f"report{i}.txt"), encoding="utf-8", newline="") as f:
            text = f.read()
        check("TIMEOUT" not in text, f"{a!r}: the installer did not end")
        messages = [(m[0], m[1]) for m in re.findall(r"MESSAGE\n(.*?)\n(.*?)\nEND\n", text, re.S)]
        code = int(re.search(r"EXIT (\d+)", text).group(1))
        results.append((messages, code))
    return results


# ---- Lightroom preset through Lua ----
LUA = r"""
local env = {}
local chunk = assert(loadfile(arg[1], "t", env))
chunk()
local function hex(v) return (tostring(v):gsub(".", function(c) return string.format("%02x", c:byte()) end)) end
local function dump(prefix, t)
  local keys = {}
  for k in pairs(t) do keys[#keys + 1] = k end
  table.sort(keys)
  for _, k in ipairs(keys) do
    local v = t[k]
    if type(v) == "table" then dump(prefix .. k .. ".", v)
    else io.write(prefix, k, " ", type(v), " ", hex(v), "\n") end
  end
end
dump("", env)
"""
lua_script = os.path.join(work, "dump.lua")
with open(lua_script, "w") as f:
    f.write(LUA)


def load_preset(product):
    """The globals the preset file defines, as {dotted name: value}, or None."""
    path = os.path.join(PRESETS, product + ".lrtemplate")
    if not check(os.path.isfile(path), f"no preset file {path}"):
        return None
    r = subprocess.run(["lua5.4", lua_script, path], capture_output=True)
    if not check(r.returncode == 0, f"lua5.4 cannot load {path}: {r.stderr!r}"):
        return None
    table = {}
    for line in r.stdout.decode().splitlines():
        name, kind, value = line.split(" ")
        value = bytes.fromhex(value).decode("utf-8")
        table[name] = float(value) if kind == "number" else value
    return table


def expected_preset(preset_id, title, path):
    return {"s.id": preset_id, "s.internalName": title, "s.title": title, "s.type": "ExternalEditor",
            "s.value.externalEditingFormat": "TIFF_None_16_ProPhotoRGB", "s.value.externalEditingFormat_dpi": 240,
            "s.value.externalEditorFullPath": path, "s.version": 0}


def expect_preset(product, preset_id, title, path, what):
    got = load_preset(product)
    if got is not None:
        want = expected_preset(preset_id, title, path)
        check(got == want, f"{what}: preset {got!r}, expected {want!r}")


HK = "HKEY_CURRENT_USER\\"
EXPOSURE5 = HK + r"Software\Alien Skin\Exposure X5"
EXPOSURE7 = HK + r"Software\Alien Skin\Exposure X7"
BIBBLE = HK + r"Software\bibblelabs.com\BibblePro5"
ASP = [HK + r"Software\Corel\AfterShot Pro", HK + r"Software\Corel\AfterShot Pro v2"]
ASP5, ASP6 = HK + r"Software\Corel\AfterShot Pro v5", HK + r"Software\Corel\AfterShot Pro v6"
ACDSEE = [HK + r"Software\ACD Systems\ACDSee\120", HK + r"Software\ACD Systems\ACDSee Pro\30",
          HK + r"Software\ACD Systems\ACDSee Ultimate\80"]

SEED = [
    f"[{EXPOSURE5}\\external editors\\editor definition]", '"size"=dword:00000002',
    f"[{EXPOSURE5}\\external editors\\editor definition\\1]", '"Name"="Other A"', '"Path"="C:\\\\A\\\\a.exe"',
    f"[{EXPOSURE5}\\external editors\\editor definition\\2]", '"Name"="Other B"', '"Path"="C:\\\\B\\\\b.exe"',
    f"[{EXPOSURE7}]", f"[{BIBBLE}]", f"[{ASP[0]}]", f"[{ASP[1]}]",
    f"[{ASP5}\\ExternalEditor]",
    '"apps"=hex(7):' + ",".join(f"{b:02x}" for b in "C:\\A\\a.exe\0C:\\B\\b.exe\0\0".encode("utf-16-le")),
    '"selectedEditorIndex"=dword:00000000',
    f"[{ASP6}]",
] + [f"[{k}]" for k in ACDSEE]
FOUND = ("Adobe Lightroom (Version 2 and higher)\nAlienskin Exposure X5\nAlienskin Exposure X7\nBibble Lite 5\n"
         "Bibble Pro 5\nCorel AfterShot Pro 1\nCorel AfterShot Pro 2\nCorel AfterShot Pro 5\nCorel AfterShot Pro 6\n"
         "ACDSee 12\nACDSee Pro 3\nACDSee Ultimate 8\n")
NOTICE = ("\nLightroom Notice:\nYou can access Noirvane on the 'Photo > Edit In' menu.\n"
          "If it does not appear there, deactivate the following check box:\n"
          "Edit > Preferences > Presets > Store presets with catalog.\n"
          "If you are using Lightroom 1.x, please read the manual for installation instructions.")
NOIRVANE_ID = "B23EE9DC-80B4-4B41-B231-6BE58D7454D7"
FALLBACK_ID = "No-ID-Generated-567363465FA-45453433"


def editor_values(path):
    return {"appParams": ("REG_SZ", ""), "colorSpace": ("REG_DWORD", 2), "dpi": ("REG_DWORD", 150),
            "fileFormat": ("REG_DWORD", 2), "fileParams": ("REG_SZ", ""), "identifier": ("REG_SZ", path)}


def exposure_values(product, path):
    return {"ArgumentsFormat": ("REG_SZ", ""), "BitDepthID": ("REG_DWORD", 2), "ColorSpaceID": ("REG_DWORD", 1003),
            "FormatID": ("REG_DWORD", 4), "JpegQuality": ("REG_DWORD", 100), "Name": ("REG_SZ", product),
            "Path": ("REG_SZ", path), "TiffCompressionType": ("REG_SZ", "NONE")}


def expect_installed(tree, product, path, what):
    def expect(key, want, name=None):
        got = tree.get(key, {}) if name is None else tree.get(key, {}).get(name)
        check(got == want, f"{what}: {key} {name or ''} holds {got}, expected {want}")

    d5 = EXPOSURE5 + r"\external editors\editor definition"
    expect(d5 + r"\3", exposure_values(product, path))
    expect(d5, ("REG_DWORD", 3), "size")
    check(d5 + r"\4" not in tree, f"{what}: a fourth Exposure X5 definition")
    d7 = EXPOSURE7 + r"\external editors\editor definition"
    expect(d7 + r"\1", exposure_values(product, path))
    expect(d7, ("REG_DWORD", 1), "size")
    for key in [BIBBLE] + ASP:
        expect(key + r"\ExternalEditor", editor_values(path))
    expect(ASP5 + r"\ExternalEditor", {"apps": ("REG_MULTI_SZ", ["C:\\A\\a.exe", "C:\\B\\b.exe", path, "", ""]),
                                       "selectedEditorIndex": ("REG_DWORD", 2)})
    expect(ASP6 + r"\ExternalEditor", {"apps": ("REG_MULTI_SZ", [path, "", ""]),
                                       "selectedEditorIndex": ("REG_DWORD", 0)})
    for key in ACDSEE:
        for sub in (r"\Editors", r"\Editors\MultipleSupport"):
            expect(key + sub, ("REG_SZ", path), product)


def expect_seeded(tree, seeded, what):
    keys = set(tree) | set(seeded)
    check(tree == seeded, f"{what}: differs from the seeded registry in "
                          f"{sorted(k for k in keys if tree.get(k) != seeded.get(k))}")


def subtree(tree, keys):
    return {k: v for k, v in tree.items() if k.startswith(tuple(keys))}


PATH2 = r"C:\Program Files\Noirvane 3\NoirvaneLR.exe"
make_program(PATH)
make_program(PATH2)
OTHER = "C:\\Other\\o.exe"

# 1. Nothing installed: nothing is written; every mode says so, Silent by its exit code alone.
reset()
results = run(f"Install english Noirvane 2.13 x {PATH}", f"Silent english Noirvane 2.13 x {PATH}",
              f"Message english Noirvane 2.13 x {PATH}", "Install english Noirvane 2.13 x uninstall",
              f"Install german Noirvane 2.13 x {PATH}")
check(results == [
    ([(CAPTION, "No supported photo manager was found: Noirvane was not registered.")], 2),
    ([], 2),
    ([(CAPTION, "No supported photo manager was found.")], 2),
    ([(CAPTION, "No supported photo manager was found: nothing was removed.")], 2),
    ([(CAPTION, "Keine unterstützte Fotoverwaltung gefunden: Noirvane wurde nicht registriert.")], 2),
], f"no photo manager: {results}")
check(snapshot() == {} and not os.path.exists(os.path.join(APPDATA, "Adobe")), "no photo manager: something written")

# 2. Detect-only and refused command lines change nothing (run together).
reset(SEED)
os.makedirs(LIGHTROOM)
seeded = snapshot()
BAD = [
    (f"/S english Noirvane 2.13 x {PATH}", 'Unknown option "/S".'),
    (f"-silent english Noirvane 2.13 x {PATH}", 'Unknown option "-silent".'),
    ("Silent", 'The command line holds only "Silent": mode, language, product name, version, one more word and '
               'the program path are expected.'),
    ("Silent english Noirvane 2.13 x ", "The command line names no program path (or uninstall)."),
    (f"Silent english  2.13 x {PATH}", "The command line names no product."),
]
NAME_TEXT = ('The product name "{}" cannot be used: it must be a plain file name without "..", \\, /, : or any of '
             '* ? " < > |.')
for name in ["..\\..\\Roaming\\evil", "..", "..evil", "Noir..vane", "evil..", "C:evil", "a/b", "NUL", 'No"ir', "Noir\nvane"]:
    BAD.append((f"Silent english {name} 2.13 x {PATH}", NAME_TEXT.format(name)))
PATH_TEXT = ('The program path "{}" cannot be used: it must be the full path of the program (drive or network '
             'share), without "." or ".." folders and without any of * ? " < > |.')
for path in [r"C:\Program Files\..\..\Windows\evil.exe", r"C:\Program Files\.\x.exe", "evil.exe", r"\evil.exe",
             "C:\\a\nb.exe", 'C:\\a"b.exe', r"C:\a\b.exe:stream"]:
    BAD.append((f"Silent english Noirvane 2.13 x {path}", PATH_TEXT.format(path)))
BAD += [
    (f"Silent english {'N' * 32} 2.13 x {PATH}", "The product name is too long: at most 31 characters are allowed."),
    (f"Silent english Noirvane {'9' * 31} x {PATH}",
     "The title (product name and version) is too long: at most 39 characters are allowed."),
    ("Silent english Noirvane 2.13 x C:\\" + "a" * 265, "The program path is too long: at most 267 characters are allowed."),
    (f"Silent {'e' * 32} Noirvane 2.13 x {PATH}", "The language word is too long: at most 31 characters are allowed."),
    (f"Silent german ..\\evil 2.13 x {PATH}",
     'Der Produktname "..\\evil" ist nicht verwendbar: er muss ein einfacher Dateiname ohne "..", \\, /, : und ohne '
     '* ? " < > | sein.'),
]
GERMAN = ("Noirvane wurde erfolgreich in folgenden Anwendungen installiert:\n\n" +
          FOUND.replace("Version 2 and higher", "Version 2 und höher") +
          "\nLightroom Hinweis:\nSie können Noirvane vom 'Foto > Bearbeiten in' Menü starten.\n"
          "Falls es dort nicht auftaucht, deaktivieren Sie folgende Option:\n"
          "Bearbeiten > Voreinstellungen > Vorgaben > Vorgaben mit Katalog speichern.\n"
          "Falls Sie Lightroom 1.x verwenden, finden Sie Installationsanweisungen im Manual.")
MISSING = r"C:\Program Files\Nowhere\NoirvaneLR.exe"
results = run(f"Message english Noirvane 2.13 x {PATH}", f"Message german Noirvane 2.13 x {PATH}", "",
              f"Silent english Noirvane 2.13 x {MISSING}", f"Install german Noirvane 2.13 x {MISSING}",
              *[b[0] for b in BAD])
# Nothing is registered yet: detect-only says so instead of reporting an installation.
check(results[0] == ([(CAPTION, "Noirvane is not registered yet in the following applications:\n\n" + FOUND)], 0),
      f"detect-only: {results[0]}")
check(results[1] == ([(CAPTION, "Noirvane ist in folgenden Anwendungen noch nicht registriert:\n\n" +
                       FOUND.replace("Version 2 and higher", "Version 2 und höher"))], 0),
      f"detect-only, German: {results[1]}")
check(len(results[2][0]) == 1 and results[2][0][0][1].startswith("The External Editor Installer registers")
      and "Silent" in results[2][0][0][1] and results[2][1] == 1, f"empty command line: {results[2]}")
check(results[3] == ([(CAPTION, f'The program "{MISSING}" does not exist: nothing was registered.')], 3),
      f"missing program: {results[3]}")
check(results[4] == ([(CAPTION, f'Das Programm "{MISSING}" existiert nicht: nichts wurde registriert.')], 3),
      f"missing program, German: {results[4]}")
for (args, text), got in zip(BAD, results[5:]):
    check(got == ([(CAPTION, text)], 1), f"refused {args!r}: {got}")
check(snapshot() == seeded, "detect-only or a refused command line changed the registry")
check(os.listdir(LIGHTROOM) == [], f"detect-only or a refused command line wrote files: {os.listdir(LIGHTROOM)}")

# 3. Install (a mode word other than Silent and Message, even "silent"): every registration and the message.
(messages, code), = run(f"silent english Noirvane 2.13 x {PATH}")
check((messages, code) == ([(CAPTION, "Noirvane was successfuly installed in the following applications:\n\n" +
                                       FOUND + NOTICE)], 0), f"install: {messages} exit {code}")
installed = snapshot()
expect_installed(installed, "Noirvane", PATH, "install")
check(installed.get(HK + r"Software\Velmora\External Editor Installer\Noirvane") == {"Path": ("REG_SZ", PATH)},
      "install: the registered path is not recorded")
expect_preset("Noirvane", NOIRVANE_ID, "Noirvane 2.13", PATH, "install")
check(os.listdir(PRESETS) == ["Noirvane.lrtemplate"], f"preset folder holds {os.listdir(PRESETS)}")
with open(os.path.join(PRESETS, "Noirvane.lrtemplate"), "rb") as f:
    raw = f.read()
check(raw.startswith(b's = {\r\n\tid = "') and raw.count(b"\r\n") == 12 and raw.count(b"\n") == 12,
      f"preset lines: {raw[:40]!r}")
check(b'externalEditorFullPath = "C:\\\\Program Files\\\\Noirvane\\\\NoirvaneLR.exe",' in raw, "doubled backslashes")

# 4. A second installation replaces: the same definitions and list entries, the new title (the path given
#    in quotes, as setup programs often pass it, is the same path).
(messages, code), = run(f'Silent german Noirvane 2.14 x "{PATH}"')
check((messages, code) == ([], 0), f"second install: {messages} exit {code}")
check(snapshot() == installed, "a second installation changed the registrations")
expect_preset("Noirvane", NOIRVANE_ID, "Noirvane 2.14", PATH, "second install")
check(os.listdir(PRESETS) == ["Noirvane.lrtemplate"], f"preset folder holds {os.listdir(PRESETS)} (a temporary file left?)")

# 5. Detect-only after the installation lists where the program is registered, with the notice.
results = run(f"Message english Noirvane 2.14 x {PATH}", f"Message german Noirvane 2.14 x {PATH}")
check(results[0] == ([(CAPTION, "Noirvane is registered in the following applications:\n\n" + FOUND + NOTICE)], 0),
      f"detect-only after install: {results[0]}")
check(results[1][1] == 0 and results[1][0][0][1] == "Noirvane ist in folgenden Anwendungen registriert:\n\n" +
      GERMAN[GERMAN.index("Adobe"):], f"detect-only after install, German: {results[1]}")
check(snapshot() == installed, "detect-only after install changed the registry")

# 6. Uninstall removes everything the installation wrote (the editors that carry only the program's path
#    included) and says so; a second uninstall changes nothing.
REMOVED = "Noirvane was removed from the following applications:\n\n" + FOUND
(messages, code), = run("Install english Noirvane 2.13 x uninstall")
check((messages, code) == ([(CAPTION, REMOVED)], 0), f"uninstall: {messages} exit {code}")
expect_seeded(snapshot(), seeded, "uninstall")
check(os.listdir(LIGHTROOM) == [], f"uninstall: left {os.listdir(LIGHTROOM)}")
(messages, code), = run("Silent english Noirvane 2.13 x  uninstall")
check((messages, code) == ([], 0), f"second uninstall: {messages} exit {code}")
expect_seeded(snapshot(), seeded, "second uninstall")
check(os.listdir(LIGHTROOM) == [], f"second uninstall: left {os.listdir(LIGHTROOM)}")

# 7. An installation from another folder replaces the old path in the editor lists; uninstalling then
#    removes the new one.
for path in (PATH, PATH2):
    (messages, code), = run(f"Silent english Noirvane 2.13 x {path}")
    check((messages, code) == ([], 0), f"install {path}: {messages} exit {code}")
moved = snapshot()
check(moved.get(ASP5 + r"\ExternalEditor", {}).get("apps") ==
      ("REG_MULTI_SZ", ["C:\\A\\a.exe", "C:\\B\\b.exe", PATH2, "", ""]), "moved: AfterShot Pro 5 list")
check(moved.get(BIBBLE + r"\ExternalEditor", {}).get("identifier") == ("REG_SZ", PATH2), "moved: Bibble editor")
(messages, code), = run("Silent english Noirvane 2.13 x uninstall")
expect_seeded(snapshot(), seeded, "uninstall after a move")

# 8. An editor another program put in place since the installation stays.
run(f"Silent english Noirvane 2.13 x {PATH}")
reg_import([f"[{BIBBLE}\\ExternalEditor]", f'"identifier"={reg_string(OTHER)}'])
run("Silent english Noirvane 2.13 x uninstall")
check(snapshot().get(BIBBLE + r"\ExternalEditor", {}).get("identifier") == ("REG_SZ", OTHER),
      "uninstall removed another program's Bibble editor")

# 9. Quotes, backslashes, newlines and non-ASCII characters stay data: Lua reads them back exactly.
product, version = "Noirvané", 'v2",type="Evil\\\n'
path = "C:\\Programme\\Grüne Filter\\Noirvané.exe"
make_program(path)
(messages, code), = run(f"Silent english {product} {version} x {path}")
check((messages, code) == ([], 0), f"special names: {messages} exit {code}")
expect_preset(product, FALLBACK_ID, f"{product} {version}", path, "special names")
tree = snapshot()
check(tree.get(EXPOSURE5 + r"\external editors\editor definition\3", {}).get("Name") == ("REG_SZ", product),
      "special names: Exposure definition name")
check(tree.get(ACDSEE[0] + r"\Editors", {}).get(product) == ("REG_SZ", path), "special names: ACDSee value")
(messages, code), = run(f"Silent english {product} 1 x uninstall")
check(not os.path.exists(os.path.join(PRESETS, product + ".lrtemplate")), "special names: preset left")

reset()
shutil.rmtree(work, ignore_errors=True)
for file in made_programs:
    os.remove(file)
    for folder in (os.path.dirname(file),):
        if not os.listdir(folder):
            os.rmdir(folder)
if failures:
    print("\n".join(failures))
    sys.exit(1)
print("installer registrations match")

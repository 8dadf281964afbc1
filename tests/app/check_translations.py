#!/usr/bin/python3
"""Every text of ours has its translation as Brazilians write it and as the
Portuguese write it, and each keeps the values its English source takes; so do the
launcher entry, the metainfo and the manual page.

usage: check_translations.py LUPDATE SOURCE_DIR

lupdate reads the texts marked for translation in the program's sources (every
folder but tests/, bench/ and the build folders) into a copy of each file of
base/translations; a text new in the sources comes out unfinished there, and one
no longer in them is dropped, so the copy differs from the file.
"""
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# Words only one of the two writes: one of them in the other's file is a text
# copied over instead of translated.
ONLY_IN = {
    "pt_PT": ["ecrã", "ficheiro", "rato", "premid", "definições", "ligação", "ligado",
              "a correr", "Utilização", "Estado de saída", "retire-a", "descodific",
              "píxeis", "predefinid"],
    "pt_BR": ["tela", "arquivo", "mouse", "pressionad", "configurações", "conexão",
              "conectado", "em execução", "Uso:", "Status de saída", "remova-a", "decodific",
              "faltando"],
}
SKIPPED = {"tests", "bench", ".git", "node_modules"}
# The page's own lines (the page's other scripts are past lupdate's JavaScript).
PAGE_TEXTS = os.path.join("web", "page_texts.js")


def sources(root):
    found = [os.path.join(root, PAGE_TEXTS)]
    for folder, subfolders, files in os.walk(root):
        if folder == root:
            subfolders[:] = [d for d in subfolders
                             if d not in SKIPPED and not d.startswith("build")]
        found += [os.path.join(folder, f) for f in files if f.endswith((".cpp", ".h"))]
    return sorted(found)


def placeholders(text):
    return sorted(set(re.findall(r"%\d", text or "")))


def check(lupdate, root, language, work):
    faults = []
    path = os.path.join(root, "base", "translations", f"morvane_{language}.ts")
    updated = os.path.join(work, os.path.basename(path))
    shutil.copyfile(path, updated)
    listed = os.path.join(work, "sources.lst")
    with open(listed, "w") as out:
        out.write("\n".join(sources(root)) + "\n")
    # The core, which has no Qt, marks its texts with MORVANE_TEXT (base/Error.h).
    subprocess.run([lupdate, "-silent", "-locations", "none", "-no-obsolete",
                    "-tr-function-alias", "QT_TRANSLATE_NOOP+=MORVANE_TEXT", "@" + listed,
                    "-ts", updated], check=True)
    with open(path, encoding="utf-8") as a, open(updated, encoding="utf-8") as b:
        kept, wanted = a.read(), b.read()
    if kept != wanted:
        diff = "".join(difflib.unified_diff(kept.splitlines(True), wanted.splitlines(True),
                                            path, "as lupdate makes it from the sources"))
        faults.append(f"{path} is not what lupdate makes of the sources:\n{diff}")
    tree = ET.parse(updated)
    if tree.getroot().get("language") != language:
        faults.append(f"{path}: language {tree.getroot().get('language')!r}, not {language!r}")
    other = "pt_BR" if language == "pt_PT" else "pt_PT"
    for message in tree.iter("message"):
        source = message.findtext("source")
        translation = message.find("translation")
        text = translation.text or ""
        short = source.splitlines()[0][:60]
        if translation.get("type") in ("unfinished", "vanished", "obsolete") or not text.strip():
            faults.append(f"{language}: no translation of {short!r}")
            continue
        if placeholders(text) != placeholders(source):
            faults.append(f"{language}: {short!r} takes {placeholders(source)}, "
                          f"its translation {placeholders(text)}")
        for word in ONLY_IN[other]:
            if word in text:
                faults.append(f"{language}: the translation of {short!r} has {word!r}, "
                              f"as {other} writes it")
    return faults


def check_data(root):
    """The launcher entry's, the metainfo's and the manual page's Portuguese, in both."""
    faults = []
    data = os.path.join(root, "data")
    texts = {"pt_PT": [], "pt_BR": []}
    with open(os.path.join(data, "org.morvane.Morvane.desktop"), encoding="utf-8") as entry:
        keys = dict(line.rstrip("\n").split("=", 1) for line in entry if "=" in line)
    for key, value in keys.items():
        if key.endswith("[pt]"):
            texts["pt_PT"].append(value)
            brazil = key[:-len("[pt]")] + "[pt_BR]"
            if brazil not in keys:
                faults.append(f"the launcher entry has {key} but no {brazil}")
            else:
                texts["pt_BR"].append(keys[brazil])
    lang = "{http://www.w3.org/XML/1998/namespace}lang"
    metainfo = ET.parse(os.path.join(data, "org.morvane.Morvane.metainfo.xml"))
    for parent in metainfo.iter():
        tags = {}
        for child in parent:
            tags.setdefault((child.tag, child.get(lang)), []).append(child)
        for (tag, language), children in tags.items():
            if language != "pt":
                continue
            texts["pt_PT"] += ["".join(c.itertext()) for c in children]
            brazil = tags.get((tag, "pt_BR"), [])
            texts["pt_BR"] += ["".join(c.itertext()) for c in brazil]
            if len(brazil) != len(children):
                faults.append(f"the metainfo has {len(children)} <{tag} xml:lang=\"pt\"> "
                              f"under <{parent.tag}>, {len(brazil)} for pt_BR")
    for language, page in (("pt_PT", "morvane.pt.6"), ("pt_BR", "morvane.pt_BR.6")):
        path = os.path.join(data, page)
        if not os.path.exists(path):
            faults.append(f"no manual page {page}")
            continue
        with open(path, encoding="utf-8") as manual:
            texts[language].append(manual.read())
    for language, other in (("pt_PT", "pt_BR"), ("pt_BR", "pt_PT")):
        for text in texts[language]:
            for word in ONLY_IN[other]:
                if word in text:
                    faults.append(f"{language} in data/ has {word!r}, as {other} writes it: "
                                  f"{text.strip().splitlines()[0][:60]!r}")
    return faults


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    lupdate, root = sys.argv[1:]
    with tempfile.TemporaryDirectory() as work:
        faults = check(lupdate, root, "pt_BR", work) + check(lupdate, root, "pt_PT", work)
    faults += check_data(root)
    for fault in faults:
        print("FAIL:", fault)
    if faults:
        sys.exit(1)
    print("PASS")


main()

#!/usr/bin/env python3
"""Writes uid-references.archive: a keyed archive whose references are the
binary property list's own UID objects, as archivers usually write them.

Root: a dictionary {"title": "Groceries", "count": 3, "items": ["milk", "eggs"],
"note": an attributed string "Buy milk" whose first three characters are bold}.
Object 300 onwards pads the list so that some references need two bytes.
"""
import plistlib
import sys
from plistlib import UID


def classes(name):
    return {"$classname": name, "$classes": [name, "NSObject"]}


objects = ["$null"]


def add(value):
    objects.append(value)
    return UID(len(objects) - 1)


dictionary_class = add(classes("NSDictionary"))
array_class = add(classes("NSArray"))
attributed_class = add(classes("NSAttributedString"))
# Padding: strings nobody refers to, so that the later references are wide.
for index in range(300):
    add("padding %d" % index)

bold = {"$class": dictionary_class, "NS.keys": [add("bold")], "NS.objects": [add(True)]}
plain = {"$class": dictionary_class, "NS.keys": [], "NS.objects": []}
note = add({"$class": attributed_class, "NSString": add("Buy milk"), "NSRunLengths": [3, 5],
            "NSAttributes": [add(bold), add(plain)]})
items = add({"$class": array_class, "NS.objects": [add("milk"), add("eggs")]})
root = add({"$class": dictionary_class,
            "NS.keys": [add("title"), add("count"), add("items"), add("note")],
            "NS.objects": [add("Groceries"), add(3), items, note]})

archive = {"$archiver": "NSKeyedArchiver", "$version": 100000, "$top": {"root": root}, "$objects": objects}
sys.stdout.buffer.write(plistlib.dumps(archive, fmt=plistlib.FMT_BINARY, sort_keys=True))

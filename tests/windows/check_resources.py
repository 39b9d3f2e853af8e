#!/usr/bin/env python3
"""The resources of paperdesk.exe, read back with windres: the program icon, the version
information that Explorer's details show (the project's version) and the application manifest
(common controls 6, per-monitor DPI awareness version 2, Windows 10 and 11, the same version).
Usage: check_resources.py PAPERDESK.EXE VERSION; prints one line per failed check, exit 1 then."""
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

exe, version = sys.argv[1], sys.argv[2]
rc = subprocess.run(["x86_64-w64-mingw32-windres", "-i", exe, "-O", "rc"],
                    capture_output=True, text=True, check=True).stdout
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


check(re.search(r"RT_GROUP_ICON", rc), "no program icon")

numbers = ", ".join(version.split(".") + ["0"])
for field in ("FILEVERSION", "PRODUCTVERSION"):
    check(re.search(r"^\s*%s %s$" % (field, re.escape(numbers)), rc, re.M),
          "%s is not %s" % (field, numbers))
for name in ("FileVersion", "ProductVersion"):
    check('VALUE "%s", "%s"' % (name, version) in rc, "%s is not %s" % (name, version))
check('VALUE "ProductName", "PaperDesk"' in rc, "no product name")
check('VALUE "OriginalFilename", "paperdesk.exe"' in rc, "no original file name")

# The manifest: the quoted lines of its RT_MANIFEST block, joined.
block = re.search(r"^1 24 /\* RT_MANIFEST \*/\nBEGIN\n(.*?)^END", rc, re.M | re.S)
check(block, "no application manifest")
if block:
    text = "".join(re.findall(r'^\s*"(.*)"\s*$', block.group(1), re.M))
    text = text.replace('""', '"').replace("\\n", "\n")
    root = ET.fromstring(text)
    v1 = "{urn:schemas-microsoft-com:asm.v1}"
    v3 = "{urn:schemas-microsoft-com:asm.v3}"
    identity = root.find(v1 + "assemblyIdentity")
    check(identity is not None and identity.get("version") == version + ".0",
          "the manifest's version is not %s.0" % version)
    controls = [a for a in root.iter(v1 + "assemblyIdentity")
                if a.get("name") == "Microsoft.Windows.Common-Controls"]
    check(controls and controls[0].get("version") == "6.0.0.0", "no common controls 6")
    awareness = root.find(".//{http://schemas.microsoft.com/SMI/2016/WindowsSettings}dpiAwareness")
    check(awareness is not None and awareness.text == "PerMonitorV2",
          "no per-monitor DPI awareness version 2")
    aware = root.find(".//{http://schemas.microsoft.com/SMI/2005/WindowsSettings}dpiAware")
    check(aware is not None and aware.text == "true/pm", "no per-monitor DPI awareness")
    supported = [s.get("Id") for s in
                 root.iter("{urn:schemas-microsoft-com:compatibility.v1}supportedOS")]
    check("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" in supported, "Windows 10 and 11 not named")
    level = root.find(".//%srequestedExecutionLevel" % v3)
    check(level is not None and level.get("level") == "asInvoker", "no execution level")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)

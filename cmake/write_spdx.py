#!/usr/bin/env python3
"""Writes the release's SPDX document (SPDX 2.3, JSON): each file of the release as a package
with its checksum and, for the archives, each file in it with its checksum; and the third-party
code in each, as the package's notices name it ("==== name version (...) ====" headings of
NOTICES.txt, which cmake/write_notices.sh writes from the Debian packages linked in), with its
licence. A .deb and an .rpm hold the same binary as the tarball of their processor, whose notices
they share. Its time is SOURCE_DATE_EPOCH's, so that the same release gives the same document.

Usage: write_spdx.py DIST VERSION   (writes DIST/binconv-VERSION.spdx.json)
"""
import hashlib
import io
import json
import os
import re
import subprocess
import sys
import tarfile
import time
import zipfile

# The licence of each third-party component that the notices name, by its name's start.
LICENSES = [
    ("libc6-dev", "LGPL-2.1-or-later"),
    ("libstdc++", "GPL-3.0-or-later WITH GCC-exception-3.1"),
    ("libgcc", "GPL-3.0-or-later WITH GCC-exception-3.1"),
    ("gcc-mingw-w64", "GPL-3.0-or-later WITH GCC-exception-3.1"),
    ("libacl1-dev", "LGPL-2.1-or-later"),
    ("libattr1-dev", "LGPL-2.1-or-later"),
    ("mingw-w64", "NOASSERTION"),
    ("Unicode Character Database", "Unicode-DFS-2016"),
    ("fflate", "MIT"),
]
NOTICE = re.compile(r"^==== (\S+(?: \S+)*?) (\S+) \((.*)\) ====$")


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def members(path):
    """The regular files in a package: (name, bytes)."""
    name = os.path.basename(path)
    if name.endswith(".tar.gz"):
        with tarfile.open(path) as archive:
            for member in archive.getmembers():
                if member.isfile():
                    yield member.name, archive.extractfile(member).read()
    elif name.endswith(".zip"):
        with zipfile.ZipFile(path) as archive:
            for member in archive.infolist():
                if not member.is_dir():
                    yield member.filename, archive.read(member)
    elif name.endswith(".deb"):
        data = subprocess.run(["dpkg-deb", "--fsys-tarfile", path], check=True,
                              capture_output=True).stdout
        with tarfile.open(fileobj=io.BytesIO(data)) as archive:
            for member in archive.getmembers():
                if member.isfile():
                    yield member.name.lstrip("."), archive.extractfile(member).read()
    elif name.endswith(".rpm"):
        cpio = subprocess.run(["rpm2cpio", path], check=True, capture_output=True).stdout
        yield from cpio_members(cpio)


def cpio_members(data):
    """The regular files of a cpio archive in the "new ASCII" format that rpm2cpio writes."""
    offset = 0
    while offset < len(data):
        header = data[offset:offset + 110]
        fields = [int(header[6 + 8 * i:14 + 8 * i], 16) for i in range(13)]
        mode, size, name_size = fields[1], fields[6], fields[11]
        name_start = offset + 110
        name = data[name_start:name_start + name_size - 1].decode()
        body = (name_start + name_size + 3) & ~3
        if name == "TRAILER!!!":
            return
        if mode & 0o170000 == 0o100000:
            yield name.lstrip("."), data[body:body + size]
        offset = (body + size + 3) & ~3


def notices_of(path, files):
    """The third-party components a package's notices name: (name, version, what)."""
    for member, data in files:
        if member.endswith("NOTICES.txt"):
            for line in data.decode().splitlines():
                match = NOTICE.match(line.rstrip("\r"))
                if match:
                    yield match.groups()
            return


def license_of(component):
    for start, license in LICENSES:
        if component.startswith(start):
            return license
    return "NOASSERTION"


def spdx_id(text):
    return "SPDXRef-" + re.sub(r"[^A-Za-z0-9.-]", "-", text)


def main():
    dist, version = sys.argv[1], sys.argv[2]
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "0"))
    names = sorted(n for n in os.listdir(dist)
                   if n.startswith(("binconv-", "binconv_")) and not n.endswith(".spdx.json"))
    document = {
        "spdxVersion": "SPDX-2.3",
        "dataLicense": "CC0-1.0",
        "SPDXID": "SPDXRef-DOCUMENT",
        "name": f"binconv-{version}",
        "creationInfo": {
            "created": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(epoch)),
            "creators": ["Tool: binconv cmake/write_spdx.py"],
        },
        "packages": [],
        "files": [],
        "relationships": [],
    }
    files_by_package = {n: list(members(os.path.join(dist, n))) for n in names}
    checksums = ""
    components = {}
    # The notices of each processor's tarball, for the .deb and .rpm of that processor.
    tarball_notices = {}
    for name in names:
        match = re.match(rf"binconv-{re.escape(version)}-linux-(\w+)\.tar\.gz$", name)
        if match:
            tarball_notices[match.group(1)] = list(notices_of(name, files_by_package[name]))
    deb_processors = {"amd64": "x86_64", "arm64": "aarch64"}
    for name in names:
        path = os.path.join(dist, name)
        with open(path, "rb") as f:
            digest = sha256(f.read())
        checksums += digest
        package_id = spdx_id(name)
        package = {
            "SPDXID": package_id,
            "name": name,
            "versionInfo": version,
            "downloadLocation": "NOASSERTION",
            "filesAnalyzed": False,
            "checksums": [{"algorithm": "SHA256", "checksumValue": digest}],
            "licenseConcluded": "NOASSERTION",
            "licenseDeclared": "MIT",
            "copyrightText": "NOASSERTION",
        }
        document["packages"].append(package)
        document["relationships"].append({"spdxElementId": "SPDXRef-DOCUMENT",
                                          "relationshipType": "DESCRIBES",
                                          "relatedSpdxElement": package_id})
        for member, data in files_by_package[name]:
            file_id = spdx_id(f"{name}/{member}")
            document["files"].append({
                "SPDXID": file_id,
                "fileName": "./" + member.lstrip("/"),
                "checksums": [{"algorithm": "SHA256", "checksumValue": sha256(data)}],
                "licenseConcluded": "NOASSERTION",
                "copyrightText": "NOASSERTION",
            })
            document["relationships"].append({"spdxElementId": package_id,
                                              "relationshipType": "CONTAINS",
                                              "relatedSpdxElement": file_id})
        notices = list(notices_of(name, files_by_package[name]))
        deb = re.match(r"binconv_[^_]+_(\w+)\.deb$", name)
        if deb:
            notices = tarball_notices.get(deb_processors.get(deb.group(1), deb.group(1)), [])
        if name.endswith(".html"):
            notices = [n for n in tarball_notices.get("x86_64", []) if n[0] == "fflate"]
        for component, component_version, what in notices:
            component_id = spdx_id(f"{component}-{component_version}")
            if component_id not in components:
                components[component_id] = {
                    "SPDXID": component_id,
                    "name": component,
                    "versionInfo": component_version,
                    "downloadLocation": "NOASSERTION",
                    "filesAnalyzed": False,
                    "licenseConcluded": license_of(component),
                    "licenseDeclared": license_of(component),
                    "copyrightText": "NOASSERTION",
                    "comment": what,
                }
            document["relationships"].append({"spdxElementId": package_id,
                                              "relationshipType": "CONTAINS",
                                              "relatedSpdxElement": component_id})
    document["packages"] += [components[k] for k in sorted(components)]
    document["documentNamespace"] = (
        f"https://spdx.org/spdxdocs/binconv-{version}-{sha256(checksums.encode())[:16]}")
    with open(os.path.join(dist, f"binconv-{version}.spdx.json"), "w") as f:
        json.dump(document, f, indent=1, sort_keys=True)
        f.write("\n")


main()

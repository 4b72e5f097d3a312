#!/usr/bin/env bash
# Makes every link of a package's README and docs/ lead to a file in that package: the manual
# page to its text rendering in doc/, the licence to the name it has there, and CONTRIBUTING.md,
# which only the source archive holds, named without a link.
# Usage: point_links_inside.sh PACKAGE-TOP LICENSE-NAME
set -euo pipefail
top=$1 license=$2
for document in "$top/README.md" "$top"/docs/*.md; do
    sed -E -i \
        -e 's|\[`doc/binconv\.1`\]\(doc/binconv\.1\)|[`doc/binconv.txt`](doc/binconv.txt)|g' \
        -e 's#\]\(((\.\./)?)doc/binconv\.1\)#](\1doc/binconv.txt)#g' \
        -e 's#\]\(((\.\./)?)doc/binconv-batch\.1\)#](\1doc/binconv-batch.txt)#g' \
        -e "s#\\]\\(((\\.\\./)?)LICENSE\\)#](\\1$license)#g" \
        -e 's#\[([^]]*)\]\((\.\./)?CONTRIBUTING\.md(\#[^)]*)?\)#\1 (in the source archive)#g' \
        "$document"
done

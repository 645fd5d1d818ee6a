#!/usr/bin/env bash
# Renders the user guide (docs/user-guide.md and the pictures it shows) as one
# HTML page for the installer and the packages:
#   render_user_guide.sh OUTPUT_DIR   writes OUTPUT_DIR/user-guide.html and
#                                     OUTPUT_DIR/images/ (the guide's pictures)
set -euo pipefail
cd "$(dirname "$0")/.."

output_dir=${1:?usage: render_user_guide.sh OUTPUT_DIR}
guide=docs/user-guide.md
[ -f "$guide" ] || { echo "render_user_guide: no $guide" >&2; exit 1; }

dpkg-query -W -f='${Status}' python3-markdown 2>/dev/null | grep -q "install ok installed" || {
    sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends python3-markdown
}

mkdir -p "$output_dir"
rm -rf "$output_dir/images"
[ -d docs/images ] && cp -R docs/images "$output_dir/images"

# Debian's python3-markdown lives with the system interpreter, which may not
# be the first python3 on PATH.
/usr/bin/python3 - "$guide" "$output_dir/user-guide.html" "$(scripts/version.sh)" <<'PY'
import html, sys, markdown
source, target, version = sys.argv[1:4]
with open(source, encoding="utf-8") as f:
    body = markdown.markdown(f.read(), extensions=["tables", "toc", "fenced_code"])
title = f"Velmarino {version}: user guide"
page = f"""<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>{html.escape(title)}</title>
<style>
body {{ font-family: sans-serif; max-width: 60em; margin: 2em auto; padding: 0 1em; line-height: 1.5; }}
img {{ max-width: 100%; }}
table {{ border-collapse: collapse; }}
th, td {{ border: 1px solid #bbb; padding: 0.3em 0.6em; vertical-align: top; }}
code {{ background: #f2f2f2; padding: 0 0.2em; }}
</style></head><body>
{body}
</body></html>
"""
with open(target, "w", encoding="utf-8") as f:
    f.write(page)
PY
echo "User guide: $output_dir/user-guide.html"

#!/usr/bin/env python3
"""Writes the option lists the configuration check uses, from Asterisk's own source.

    scripts/asterisk-option-lists.py ASTERISK_GIT_DIR

ASTERISK_GIT_DIR is a clone (bare or not) of Asterisk's repository with its
release branches. The lists go to src/validation/lists/:

- chan_sip-keys.conf: the keys chan_sip reads, from branch 20 (the last branch
  that has chan_sip), by section kind. channels/chan_sip.c compares each key
  with strcasecmp(v->name, "...") in reload_config() ([general]),
  build_peer() (peers, users, friends) and the handle_common_options() and
  handle_t38_options() both call; the keys handed on to the jitter buffer
  (main/abstract_jb.c ast_jb_read_conf, [general]), DTLS (main/rtp_engine.c
  ast_rtp_dtls_cfg_parse), TLS (main/tcptls.c ast_tls_read_conf, [general])
  and call completion (main/ccss.c ast_cc_is_config_param, peers) are read
  from those functions.
- pjsip-options.conf: the options of each object type pjsip.conf holds, from
  branch 22 (an LTS branch), as Asterisk documents them: the <configObject>
  elements under <configFile name="pjsip.conf"> of res/res_pjsip/pjsip_config.xml
  and of the DOCUMENTATION blocks of the res_pjsip_*.c modules. Types that
  the modules keep elsewhere than in pjsip.conf (their sorcery wizard is not
  "config") are left out.

Run it again when moving to another Asterisk branch and commit both files.
"""
import re
import subprocess
import sys
from pathlib import Path

SIP_BRANCH = "20"
PJSIP_BRANCH = "22"
# Modules whose documentation has a <configFile name="pjsip.conf">.
PJSIP_DOCS = [
    "res/res_pjsip/pjsip_config.xml",
    "res/res_pjsip_acl.c",
    "res/res_pjsip_endpoint_identifier_ip.c",
    "res/res_pjsip_outbound_publish.c",
    "res/res_pjsip_outbound_registration.c",
    "res/res_pjsip_phoneprov_provider.c",
    "res/res_pjsip_publish_asterisk.c",
    "res/res_pjsip_pubsub.c",
]
# Documented, but stored by the astdb wizard, never read from pjsip.conf
# (res/res_pjsip/location.c and res/res_pjsip_pubsub.c: ast_sorcery_apply_default).
PJSIP_NOT_IN_FILE = {"contact", "subscription_persistence"}
# Options registered by a pattern instead of a name
# (ast_sorcery_object_fields_register): "*" ends a name prefix.
PJSIP_PATTERNS = {"inbound-publication": ["event_*"]}  # res/res_pjsip_pubsub.c, "^event_"


def show(repo, branch, path):
    return subprocess.run(["git", "-C", repo, "show", f"{branch}:{path}"], check=True,
                          capture_output=True, text=True, errors="replace").stdout


def function_body(source, signature):
    lines = source.split("\n")
    start = next(i for i, line in enumerate(lines)
                 if line.startswith(signature) and not line.rstrip().endswith(";"))
    depth, opened = 0, False
    for end in range(start, len(lines)):
        depth += lines[end].count("{") - lines[end].count("}")
        opened = opened or "{" in lines[end]
        if opened and depth == 0:
            return "\n".join(lines[start:end + 1])
    raise SystemExit(f"no end of {signature}")


def compared(body, variable):
    return set(re.findall(r'strcasecmp\(' + re.escape(variable) + r',\s*"([^"]+)"\)', body))


def sip_keys(repo):
    chan_sip = show(repo, SIP_BRANCH, "channels/chan_sip.c")
    common = (compared(function_body(chan_sip, "static int handle_common_options"), "v->name")
              | compared(function_body(chan_sip, "static int handle_t38_options"), "v->name"))
    general = compared(function_body(chan_sip, "static int reload_config("), "v->name") | common
    peer = compared(function_body(chan_sip, "static struct sip_peer *build_peer("), "v->name") | common

    jb_header = show(repo, SIP_BRANCH, "include/asterisk/abstract_jb.h")
    jb_names = dict(re.findall(r'#define (AST_JB_CONF_\w+) "([^"]*)"', jb_header))
    jb_body = function_body(show(repo, SIP_BRANCH, "main/abstract_jb.c"), "int ast_jb_read_conf")
    jb = {jb_names["AST_JB_CONF_PREFIX"] + jb_names[m] for m in re.findall(r'strcasecmp\(name,\s*(AST_JB_CONF_\w+)\)', jb_body)}
    dtls = compared(function_body(show(repo, SIP_BRANCH, "main/rtp_engine.c"), "int ast_rtp_dtls_cfg_parse"), "name")
    tls = compared(function_body(show(repo, SIP_BRANCH, "main/tcptls.c"), "int ast_tls_read_conf"), "varname")
    cc = compared(function_body(show(repo, SIP_BRANCH, "main/ccss.c"), "int ast_cc_is_config_param"), "name")
    # The [authentication] section: reload_config reads its "auth" lines only.
    return {"general": general | jb | dtls | tls, "peer": peer | dtls | cc, "authentication": {"auth"}}


def pjsip_options(repo):
    types = {}
    for path in PJSIP_DOCS:
        text = show(repo, PJSIP_BRANCH, path)
        for config_file in re.finditer(r'<configFile name="pjsip.conf">(.*?)</configFile>', text, re.S):
            for obj in re.finditer(r'<configObject name="([^"]+)">(.*?)</configObject>', config_file.group(1), re.S):
                if obj.group(1) in PJSIP_NOT_IN_FILE:
                    continue
                names = set(re.findall(r'<configOption name="([^"]+)"', obj.group(2)))
                types.setdefault(obj.group(1), set()).update(names)
    for name, patterns in PJSIP_PATTERNS.items():
        types[name].update(patterns)
    return types


def write_list(path, header, sections):
    out = [f"; {line}".rstrip() for line in header.strip("\n").split("\n")]
    for name, keys in sections.items():
        out.append("")
        out.append(f"[{name}]")
        out.extend(sorted(keys, key=lambda k: (k.lower(), k)))
    Path(path).write_text("\n".join(out) + "\n")


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    repo = sys.argv[1]
    root = Path(__file__).resolve().parent.parent / "src" / "validation" / "lists"
    root.mkdir(parents=True, exist_ok=True)
    write_list(root / "chan_sip-keys.conf", f"""
The keys chan_sip reads in sip.conf, by section kind (compared in any letter case).
Source: Asterisk branch {SIP_BRANCH}, channels/chan_sip.c (reload_config, build_peer,
handle_common_options, handle_t38_options), main/abstract_jb.c (ast_jb_read_conf),
main/rtp_engine.c (ast_rtp_dtls_cfg_parse), main/tcptls.c (ast_tls_read_conf),
main/ccss.c (ast_cc_is_config_param). Written by scripts/asterisk-option-lists.py.
""", sip_keys(repo))
    write_list(root / "pjsip-options.conf", f"""
The options of each object type of pjsip.conf (compared in any letter case; a name
ending in "*" stands for every option that begins with it).
Source: Asterisk branch {PJSIP_BRANCH}, the documentation of pjsip.conf's objects:
{chr(10).join(PJSIP_DOCS)}
"event_*" of inbound-publication: res/res_pjsip_pubsub.c registers it as "^event_".
Written by scripts/asterisk-option-lists.py.
""", dict(sorted(pjsip_options(repo).items())))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""qklog triage's JSON Lines in ClickHouse, past one machine: Debian's
clickhouse-server runs on a loopback port with a configuration written into
the build folder, with a cluster of two shards (two databases of that
server) behind one Distributed table. The lines of a triage run over the
test inbox are loaded unchanged with the command docs/triage.md gives, and
its queries must give the page's groups: counts, uploads, machines, first and
last seen, versions, and the divide-by-zero group's adapter correlation.
Both shards must hold rows. The server is stopped by its process id.
"""
import argparse
import html.parser
import json
import os
import pathlib
import shutil
import signal
import socket
import subprocess
import sys
import time

DOCS = pathlib.Path(__file__).resolve().parents[2] / "docs" / "triage.md"

CONFIG = """<?xml version="1.0"?>
<yandex>
  <logger><level>warning</level><log>{root}/server.log</log><errorlog>{root}/server.err.log</errorlog></logger>
  <listen_host>127.0.0.1</listen_host>
  <tcp_port>{port}</tcp_port>
  <path>{root}/data/</path>
  <tmp_path>{root}/tmp/</tmp_path>
  <user_files_path>{root}/user_files/</user_files_path>
  <format_schema_path>{root}/format_schemas/</format_schema_path>
  <users_config>{root}/users.xml</users_config>
  <default_profile>default</default_profile>
  <default_database>default</default_database>
  <timezone>UTC</timezone>
  <mark_cache_size>268435456</mark_cache_size>
  <remote_servers>
    <triage>
      <shard><replica><host>127.0.0.1</host><port>{port}</port><default_database>triage_shard1</default_database></replica></shard>
      <shard><replica><host>127.0.0.1</host><port>{port}</port><default_database>triage_shard2</default_database></replica></shard>
    </triage>
  </remote_servers>
</yandex>
"""

USERS = """<?xml version="1.0"?>
<yandex>
  <profiles><default><max_memory_usage>1000000000</max_memory_usage></default></profiles>
  <users><default><password></password><networks><ip>127.0.0.1</ip></networks>
    <profile>default</profile><quota>default</quota></default></users>
  <quotas><default><interval><duration>3600</duration><queries>0</queries><errors>0</errors>
    <result_rows>0</result_rows><read_rows>0</read_rows><execution_time>0</execution_time></interval></default></quotas>
</yandex>
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def sql_blocks(text, marker):
    """The ```sql blocks of docs/triage.md after the first line holding `marker`."""
    blocks, take, inside, current = [], False, False, []
    for line in text.splitlines():
        if line.startswith("```sql") and take:
            inside, current = True, []
        elif line.startswith("```") and inside:
            blocks.append("\n".join(current))
            inside = False
        elif inside:
            current.append(line)
        elif marker in line:
            take = True
    return blocks


class Marks(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.groups, self.correlations, self.section = [], [], None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "tr" and a.get("class") == "group-row":
            self.groups.append(a)
        elif tag == "section" and "data-signature" in a:
            self.section = a["data-signature"]
        elif tag == "tr" and "data-attribute" in a:
            self.correlations.append((self.section, a["data-attribute"], a["data-value"]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qklog", required=True)
    parser.add_argument("--triage", required=True, type=pathlib.Path)
    parser.add_argument("--out", required=True, type=pathlib.Path)
    args = parser.parse_args()
    root = args.out.resolve()
    shutil.rmtree(root, ignore_errors=True)
    for folder in ("data", "tmp", "user_files", "format_schemas"):
        (root / folder).mkdir(parents=True)
    port = free_port()
    (root / "config.xml").write_text(CONFIG.format(root=root, port=port))
    (root / "users.xml").write_text(USERS)

    inbox, modules = str(args.triage / "inbox"), str(args.triage / "modules")
    lines = subprocess.run([args.qklog, "triage", "--json", "--modules", modules, inbox],
                           capture_output=True).stdout
    (root / "crashes.jsonl").write_bytes(lines)
    page = root / "triage.html"
    subprocess.run([args.qklog, "triage", "-o", str(page), "--modules", modules, inbox], capture_output=True)
    marks = Marks()
    marks.feed(page.read_text())

    server = subprocess.Popen(["clickhouse-server", "--config-file=" + str(root / "config.xml")],
                              cwd=root, stdout=subprocess.DEVNULL, stderr=open(root / "server.stderr", "wb"))
    failures = []

    def client(query, data=None, fmt=True):
        command = ["clickhouse-client", "--host", "127.0.0.1", "--port", str(port), "--multiquery",
                   "--insert_distributed_sync=1", "--query", query]
        result = subprocess.run(command, input=data, capture_output=True, timeout=120)
        if result.returncode != 0:
            raise RuntimeError("%s: %s" % (query, result.stderr.decode(errors="replace")))
        return result.stdout.decode()

    try:
        for _ in range(120):
            try:
                client("SELECT 1")
                break
            except RuntimeError:
                if server.poll() is not None:
                    raise RuntimeError("clickhouse-server ended: " + (root / "server.stderr").read_text())
                time.sleep(0.5)
        docs = DOCS.read_text()
        client(sql_blocks(docs, "Tables:")[0])
        # The load command, as the docs give it: the lines unchanged.
        client("INSERT INTO triage.crashes FORMAT JSONEachRow", data=lines)
        shards = [int(client("SELECT count() FROM triage_shard%d.crashes" % i)) for i in (1, 2)]
        if min(shards) == 0:
            failures.append("both shards hold rows: %s" % shards)
        groups_query, correlations_query = sql_blocks(docs, "Queries:")[:2]
        rows = [json.loads(l) for l in client(groups_query + " FORMAT JSONEachRow").splitlines()]
        by_signature = {r["signature"]: r for r in rows}
        if [r["signature"] for r in rows] != [g["data-signature"] for g in marks.groups]:
            failures.append("group order: %s against %s" % ([r["signature"] for r in rows],
                                                            [g["data-signature"] for g in marks.groups]))
        for group in marks.groups:
            row = by_signature.get(group["data-signature"])
            if row is None:
                failures.append("no group %r in ClickHouse" % group["data-signature"])
                continue
            expected = {"crashes": group["data-count"], "uploads": group["data-uploads"],
                        "machines": group["data-machines"], "first_seen": group["data-first"],
                        "last_seen": group["data-last"], "editor_versions": group["data-editor-versions"]}
            got = {"crashes": str(row["crashes"]), "uploads": str(row["uploads"]), "machines": str(row["machines"]),
                   "first_seen": row["first_seen"], "last_seen": row["last_seen"],
                   "editor_versions": ", ".join(sorted(v or "-" for v in row["editor_versions"]))}
            if expected != got:
                failures.append("%s: page %s, ClickHouse %s" % (group["data-signature"], expected, got))
        correlations = [json.loads(l) for l in client(correlations_query + " FORMAT JSONEachRow").splitlines()]
        strongest = {}
        for row in correlations:
            strongest.setdefault(row["signature"], (row["attribute"], row["value"]))
        page_first = {}
        for signature, attribute, value in marks.correlations:
            page_first.setdefault(signature, (attribute, value))
        for signature, first in page_first.items():
            if first[0] == "adapter" and strongest.get(signature) != first:
                failures.append("%s: strongest correlation %s, page %s" % (signature, strongest.get(signature), first))
        if not any(a == "adapter" for a, _ in page_first.values()):
            failures.append("the page shows an adapter correlation: %s" % page_first)
        print("shards hold %s rows; %d groups agree with the page" % (shards, len(rows)))
    finally:
        server.send_signal(signal.SIGTERM)
        try:
            server.wait(timeout=60)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

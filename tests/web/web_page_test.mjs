// Browser test of the stock list page (resources/web/inventor.htm) against
// export files written by our own pass runner, in headless Chromium.
//
//   node web_page_test.mjs --pass <ravelin-pass> --make-inventory <make_inventory>
//                          --make-settings <make_settings>
//                          --page <inventor.htm> --work <scratch folder>
//
// The page and the files are served from 127.0.0.1 by a small server started
// here; every request that leaves 127.0.0.1 is refused and fails the test.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

import { launchLocalBrowser } from "./browser.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));

function argument(name) {
  const i = process.argv.indexOf(name);
  if (i < 0 || i + 1 >= process.argv.length) throw new Error(`missing ${name}`);
  return path.resolve(process.argv[i + 1]);
}
const passRunner = argument("--pass");
const makeInventory = argument("--make-inventory");
const makeSettings = argument("--make-settings");
const pageSource = argument("--page");
const workDir = argument("--work");

// ---- playwright-core, installed into the build tree from the lock file ------

// ---- Inventory and settings files -----------------------------------------

const RECORD_SIZE = 2113;

// One inventory record with the given values at their offsets; texts are
// Windows-1252 bytes given as a binary string.
function record({ number, description = "", sku1 = "", category = "", dateAdded = "", quantity = 0, retail = 0 }) {
  const r = Buffer.alloc(RECORD_SIZE);
  r.writeBigInt64LE(BigInt(number), 0);
  r.write(description, 8, "latin1");
  r.write(sku1, 90, "latin1");
  r.write(category, 290, "latin1");
  r.write(dateAdded, 630, "latin1");
  r.writeInt32LE(quantity, 670);
  r.writeDoubleLE(retail, 830);
  return r;
}

function liveRecordCount(inventory) {
  let n = 0;
  for (let at = 0; at + RECORD_SIZE <= inventory.length; at += RECORD_SIZE) {
    if (inventory.readBigInt64LE(at) > 0n) ++n;
  }
  return n;
}

// The settings file, written by the project's own tool: interval Manual, local
// file only, help shown, the given format, file name, element names (by index;
// the others keep their defaults) and exported values (by flag number).
function writeSettings(file, { outputFormat, uploadFileName, tagNames, exportedFlags }) {
  const args = [file, "--local-only", "--help-shown", "--format", String(outputFormat),
                "--file-name", uploadFileName, "--export", exportedFlags.join(",")];
  for (const [index, name] of Object.entries(tagNames)) args.push("--tag-name", `${index}=${name}`);
  execFileSync(makeSettings, args, { stdio: "pipe" });
}

// ---- Reading the export files the way they are written --------------------

const ENTITY = { "&amp;": "&", "&lt;": "<", "&gt;": ">", "&quot;": "\"", "&apos;": "'" };
// Windows-1252 by hand: Node's own decoder of that name reads Latin-1.
const CP1252_HIGH = "\u20ac\x81\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\x8d\u017d\x8f" +
                    "\x90\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\x9d\u017e\u0178";
const cp1252 = {
  decode: (bytes) => Array.from(bytes, (b) => (b >= 0x80 && b < 0xa0 ? CP1252_HIGH[b - 0x80] : String.fromCharCode(b))).join(""),
};

// Items of our XML export: the wrapping element's lines, then one
// <name>value</name> line per value.
function xmlItems(bytes, itemName) {
  const text = cp1252.decode(bytes);
  const items = [];
  const item = new RegExp(`<${itemName}>\r\n([\\s\\S]*?)</${itemName}>\r\n`, "g");
  for (const m of text.matchAll(item)) {
    const values = [];
    for (const v of m[1].matchAll(/<([^<>\/]+)>([\s\S]*?)<\/\1>\r\n/g)) {
      values.push({ name: v[1], text: v[2].replace(/&(amp|lt|gt|quot|apos);/g, (e) => ENTITY[e]) });
    }
    items.push(values);
  }
  return items;
}

function csvRows(bytes) {
  const lines = cp1252.decode(bytes).split("\r\n");
  if (lines.at(-1) === "") lines.pop();
  return lines.map((line) => line.split(","));
}

// ---- The fixture: a data folder with both exports, served on 127.0.0.1 -----

const HOSTILE = {
  number: 990001,
  description: "<img src=x onerror=\"window.__injected=1\">Tom & Jerry's \"mug\" caf\xe9 \x805",
  sku1: "<script>window.__injected=2</script>",
  category: "Mugs & <b>cups</b>",
  dateAdded: "1/2/2026 & later",
  quantity: -3,
  retail: 1234.5,
};
const XML_NAMES = { 0: "article", 1: "art_no", 2: "title", 3: "code", 9: "price", 10: "in_stock", 16: "added" };
// SKU 1, retail price, quantity, category and date added, besides the number
// and the description.
const EXPORTED = [0, 6, 7, 11, 13];
const XML_HEADS = ["art_no", "title", "code", "price", "in_stock", "category", "added"];

let tmp, folder, server, baseUrl, context, liveCount, xmlOracle, csvOracle;
const requests = [];
const foreignRequests = [];

function runPass() {
  execFileSync(passRunner, ["--data-folder", folder], { stdio: "pipe" });
}

function serve(root) {
  return new Promise((resolve) => {
    const s = http.createServer((req, res) => {
      const name = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname.slice(1));
      requests.push(name);
      const file = path.join(root, name);
      if (name.includes("/") || name.includes("..") || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        res.writeHead(404, { "Content-Type": "text/plain" });
        res.end("not found");
        return;
      }
      const type = name.endsWith(".htm") ? "text/html; charset=utf-8" : "application/octet-stream";
      res.writeHead(200, { "Content-Type": type, "Last-Modified": fs.statSync(file).mtime.toUTCString() });
      res.end(fs.readFileSync(file));
    });
    s.listen(0, "127.0.0.1", () => resolve(s));
  });
}

before(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), "ravelin-web-"));
  folder = path.join(tmp, "config", "Quillet", "Tillbook");
  fs.mkdirSync(folder, { recursive: true });

  const inventoryPath = path.join(folder, "inventory.dat");
  execFileSync(makeInventory, [inventoryPath, "150", "7"], { stdio: "pipe" });
  fs.appendFileSync(inventoryPath, Buffer.concat([
    record({ number: 0, description: "empty slot" }),
    record(HOSTILE),
    record({ number: 990002, description: "Returned voucher", quantity: -12, retail: 0.5 }),
    record({ number: -4, description: "deleted item" }),
  ]));
  liveCount = liveRecordCount(fs.readFileSync(inventoryPath));

  writeSettings(path.join(folder, "rv.cfg"), {
    outputFormat: 0, uploadFileName: "inventor.xml", tagNames: XML_NAMES, exportedFlags: EXPORTED });
  runPass();
  writeSettings(path.join(folder, "rv.cfg"), {
    outputFormat: 2, uploadFileName: "stock.csv", tagNames: XML_NAMES, exportedFlags: EXPORTED });
  runPass();
  fs.copyFileSync(pageSource, path.join(folder, "inventor.htm"));

  xmlOracle = xmlItems(fs.readFileSync(path.join(folder, "inventor.xml")), "article");
  csvOracle = csvRows(fs.readFileSync(path.join(folder, "stock.csv")));
  assert.equal(xmlOracle.length, liveCount, "our XML export holds every live record");
  assert.equal(csvOracle.length, liveCount, "our CSV export holds every live record");

  server = await serve(folder);
  baseUrl = `http://127.0.0.1:${server.address().port}/`;

  context = await launchLocalBrowser({
    npmDir: path.join(workDir, "npm"),
    profile: path.join(tmp, "profile"),
    onForeignRequest: (href) => foreignRequests.push(href),
  });
});

after(async () => {
  if (context) await context.close();
  if (server) server.close();
  if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
  assert.deepEqual(foreignRequests, [], "the page asked for nothing beyond 127.0.0.1");
});

// ---- Helpers on the page ---------------------------------------------------

async function openPage(address) {
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.errors = errors;
  await page.goto(address);
  await page.waitForFunction(() => !document.getElementById("table-wrap").hidden ||
                                   !document.getElementById("problem").hidden);
  return page;
}

// The heads' element names and texts, and the cell texts of the shown rows, in
// the order shown.
function readTable(page) {
  return page.evaluate(() => ({
    names: [...document.querySelectorAll("#heads th")].map((th) => th.dataset.name),
    heads: [...document.querySelectorAll("#heads th")].map((th) => th.textContent),
    rows: [...document.querySelectorAll("#rows tr")].filter((tr) => !tr.hidden)
      .map((tr) => [...tr.cells].map((td) => td.textContent)),
    count: document.getElementById("item-count")?.textContent,
    shown: document.getElementById("shown-count")?.textContent ?? null,
  }));
}

function column(table, name) {
  const c = table.names.indexOf(name);
  assert.ok(c >= 0, `column ${name}`);
  return table.rows.map((row) => row[c]);
}

// ---- The tests -------------------------------------------------------------

describe("served from the web server", () => {
  it("shows every item of the XML export under the owner's element names", async () => {
    const page = await openPage(baseUrl + "inventor.htm");
    const t = await readTable(page);
    assert.equal(t.count, String(liveCount));
    assert.deepEqual(t.names, XML_HEADS);
    assert.deepEqual(t.heads, ["Art no", "Title", "Code", "Price", "In stock", "Category", "Added"]);
    assert.deepEqual(t.rows, xmlOracle.map((item) => item.map((v) => v.text)));
    assert.match(await page.textContent("#summary"), new RegExp(`^${liveCount} items in stock list\\.$`));
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it("shows markup and Windows-1252 letters from the file as plain text", async () => {
    const page = await openPage(baseUrl + "inventor.htm");
    const t = await readTable(page);
    const row = t.rows.find((r) => r[0] === String(HOSTILE.number));
    assert.ok(row, "the item with markup in its texts is shown");
    assert.deepEqual(row, [String(HOSTILE.number), "<img src=x onerror=\"window.__injected=1\">Tom & Jerry's \"mug\" café €5",
                           HOSTILE.sku1, "1234.50", "-3", HOSTILE.category, HOSTILE.dateAdded]);
    assert.equal(await page.evaluate(() => window.__injected), undefined);
    assert.equal(await page.locator("#rows img, #rows script, #rows b").count(), 0);
    await page.close();
  });

  it("right-aligns numeric columns and sorts them by value", async () => {
    const page = await openPage(baseUrl + "inventor.htm");
    const align = (selector) => page.$eval(selector, (el) => getComputedStyle(el).textAlign);
    assert.equal(await align("#heads th:nth-child(4)"), "right");      // price
    assert.equal(await align("#rows tr td:nth-child(4)"), "right");
    assert.equal(await align("#rows tr td:nth-child(5)"), "right");    // in_stock
    assert.equal(await align("#rows tr td:nth-child(2)"), "left");     // title

    const byValue = (values, sign) =>
      values.every((v, i) => i === 0 || sign * (parseFloat(v) - parseFloat(values[i - 1])) >= 0);
    await page.click("#heads th:nth-child(4) button");
    let prices = column(await readTable(page), "price");
    assert.ok(byValue(prices, 1), `ascending by value: ${prices.slice(0, 12)}`);
    assert.equal(await page.getAttribute("#heads th:nth-child(4)", "aria-sort"), "ascending");
    await page.click("#heads th:nth-child(4) button");
    prices = column(await readTable(page), "price");
    assert.ok(byValue(prices, -1), `descending by value: ${prices.slice(0, 12)}`);
    assert.equal(prices[0], "1234.50");

    // By value, not by digits: -12 before -3, 10 after 9.
    for (const [c, name] of [[1, "art_no"], [5, "in_stock"]]) {
      await page.click(`#heads th:nth-child(${c}) button`);
      const values = column(await readTable(page), name);
      assert.deepEqual(values, xmlOracle.map((item) => item[c - 1].text).sort((a, b) => a - b), name);
    }

    await page.click("#heads th:nth-child(2) button");
    const titles = column(await readTable(page), "title");
    assert.equal(titles.length, liveCount);
    const collator = new Intl.Collator("en-US", { numeric: true, sensitivity: "base" });
    const filled = titles.filter((v) => v !== "");
    assert.deepEqual(titles, [...filled, ...Array(titles.length - filled.length).fill("")], "empty titles last");
    assert.ok(filled.every((v, i) => i === 0 || collator.compare(v, filled[i - 1]) >= 0), "titles in alphabetical order");
    await page.close();
  });

  it("keeps only the items that hold every word searched for", async () => {
    const page = await openPage(baseUrl + "inventor.htm");
    const word = xmlOracle[0][1].text.split(/\s+/)[0].toLowerCase();
    const cases = [
      { query: word, words: [word] },
      { query: `  ${word.toUpperCase()}   jerry `, words: [word, "jerry"] },
      { query: "tom mug", words: ["tom", "mug"] },
    ];
    for (const { query, words } of cases) {
      await page.fill("#search", query);
      const t = await readTable(page);
      const expected = xmlOracle.map((item) => item.map((v) => v.text))
        .filter((cells) => words.every((w) => cells.join("\u0001").toLowerCase().includes(w)));
      assert.deepEqual(t.rows, expected, `search "${query}"`);
      assert.equal(t.shown, String(expected.length));
      assert.equal(t.count, String(liveCount));
    }
    await page.fill("#search", "zzqx-nothing-like-this");
    assert.equal((await readTable(page)).rows.length, 0);
    assert.ok(await page.isVisible("#no-match"));
    await page.fill("#search", "");
    assert.equal((await readTable(page)).rows.length, liveCount);
    assert.ok(await page.isHidden("#no-match"));
    await page.close();
  });

  it("shows the CSV export named in the address by column position", async () => {
    const page = await openPage(baseUrl + "inventor.htm?file=stock.csv");
    const t = await readTable(page);
    const width = Math.max(...csvOracle.map((r) => r.length));
    assert.deepEqual(t.heads.slice(0, 3), ["Number", "Description", "Column 3"]);
    assert.equal(t.heads.length, width);
    assert.deepEqual(t.rows, csvOracle.map((r) => [...r, ...Array(width - r.length).fill("")]));
    assert.equal(t.count, String(liveCount));
    assert.equal(await page.$eval("#rows tr td:nth-child(1)", (el) => getComputedStyle(el).textAlign), "right");
    assert.ok(requests.includes("stock.csv"));
    await page.close();
  });

  it("refuses names that are not a plain file beside the page", async () => {
    for (const name of ["../rv.cfg", "sub/inventor.xml", "http://example.com/x.xml", "..", "a\\b.xml", "rv..cfg"]) {
      requests.length = 0;
      const page = await openPage(baseUrl + "inventor.htm?file=" + encodeURIComponent(name));
      assert.ok(await page.isVisible("#problem"), name);
      assert.ok(await page.isHidden("#table-wrap"), name);
      assert.equal(await page.textContent("#problem-detail"), "Name given: " + name);
      assert.deepEqual(requests.filter((r) => r !== "favicon.ico"), ["inventor.htm"], `nothing fetched for ${name}`);
      await page.close();
    }
  });

  it("says plainly when the file is not there and offers to open it by hand", async () => {
    const page = await openPage(baseUrl + "inventor.htm?file=missing.xml");
    assert.equal(await page.textContent("#problem-title"), "The stock list could not be loaded");
    assert.match(await page.textContent("#problem-detail"), /404/);
    assert.ok(await page.isVisible("#file-chooser"));
    assert.ok(await page.isHidden("#table-wrap"));
    await page.close();
  });

  it("still reads a stock file that is not well-formed XML", async () => {
    // An unescaped ampersand, a control character and an element name with a
    // blank in it: a strict parser rejects the whole file.
    const odd = "<?xml version=\"1.0\" encoding=\"WINDOWS-1252\"?>\r\n<document>\r\n" +
      "<item>\r\n<number>7</number>\r\n<description>Salt & pepper\x01 set</description>\r\n" +
      "<retail price>3.10</retail price>\r\n</item>\r\n" +
      "<item>\r\n<number>12</number>\r\n<description>Caf\xe9 &lt;cup&gt;</description>\r\n" +
      "<retail price>10.00</retail price>\r\n</item>\r\n</document>";
    fs.writeFileSync(path.join(folder, "odd.xml"), Buffer.from(odd, "latin1"));
    const page = await openPage(baseUrl + "inventor.htm?file=odd.xml");
    const t = await readTable(page);
    assert.deepEqual(t.names, ["number", "description", "retail"]);
    assert.deepEqual(t.rows, [["7", "Salt & pepper\x01 set", "3.10"], ["12", "Café <cup>", "10.00"]]);
    assert.equal(t.count, "2");
    await page.close();
  });
});

describe("opened straight from the disk", () => {
  it("explains why and shows the file chosen by hand", async () => {
    const page = await openPage(pathToFileURL(path.join(folder, "inventor.htm")).href);
    assert.equal(await page.textContent("#problem-title"), "Opened straight from the disk");
    assert.match(await page.textContent("#problem-text"), /browsers do not let such a page read the stock file/);
    assert.ok(await page.isVisible("#file-chooser"));
    assert.ok(await page.isHidden("#table-wrap"));

    await page.setInputFiles("#file-chooser", path.join(folder, "inventor.xml"));
    await page.waitForSelector("#table-wrap", { state: "visible" });
    const t = await readTable(page);
    assert.equal(t.count, String(liveCount));
    assert.deepEqual(t.names, XML_HEADS);
    assert.ok(await page.isHidden("#problem"));
    await page.close();
  });

  it("shows a file dropped onto the page", async () => {
    const page = await openPage(pathToFileURL(path.join(folder, "inventor.htm")).href);
    const bytes = [...fs.readFileSync(path.join(folder, "stock.csv"))];
    await page.evaluate((data) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(data)], "stock.csv", { type: "text/csv" }));
      const zone = document.getElementById("drop-zone");
      zone.dispatchEvent(new DragEvent("dragover", { dataTransfer: transfer, bubbles: true, cancelable: true }));
      zone.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, bytes);
    await page.waitForSelector("#table-wrap", { state: "visible" });
    const t = await readTable(page);
    assert.equal(t.count, String(liveCount));
    assert.deepEqual(t.heads.slice(0, 2), ["Number", "Description"]);
    await page.close();
  });
});

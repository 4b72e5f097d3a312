"use strict";
// The page in Debian's chromium, headless, as a person uses it: files chosen, names typed, the
// download compared byte for byte with the out-file written out by hand from its layout.
// Run by CTest with BINCONV_PAGE (the page) and NODE_PATH (playwright-core) set.
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const http = require("node:http");
const { chromium } = require("playwright-core");

const pageUrl = "file://" + process.env.BINCONV_PAGE;
let browser;
// Every request for anything but the page itself and what it makes: there must be none.
const requests = [];

before(async () => {
  browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox"] });
});

after(async () => {
  await browser.close();
  assert.deepEqual(requests, [], "the page asked the network for something");
});

// Bytes that differ from their neighbours, as the tool's own tests make them.
function sampleBytes(size, seed = 1) {
  const bytes = new Uint8Array(size);
  let state = seed >>> 0;
  for (let i = 0; i < size; ++i) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    bytes[i] = (state >>> 16) & 0xff;
  }
  return bytes;
}

// 0x01, the name field, 0D 00 0D, the payload length, source-header bytes 1 2 5 6, zeros, the
// source header, the payload.
function expectedOutFile(inFile, dataName) {
  const used = inFile.subarray(0, 65536);
  const name = Buffer.from(dataName, "utf8").subarray(0, 14);
  const out = new Uint8Array(121 + used.length);
  out[0] = 0x01;
  out.set(name, 1);
  out[15] = 0x0d;
  out[17] = 0x0d;
  out[18] = (used.length - 7) & 0xff;
  out[19] = (used.length - 7) >> 8;
  out.set([used[1], used[2], used[5], used[6]], 20);
  out.set(used, 121);
  return out;
}

function hexLines(bytes) {
  const lines = [];
  for (let i = 0; i < 128; i += 16)
    lines.push([...bytes.subarray(i, i + 16)].map((b) => b.toString(16).toUpperCase().padStart(2, "0")).join(" "));
  return lines.join("\n");
}

async function openPage() {
  const context = await browser.newContext({ acceptDownloads: true });
  await context.route("**/*", (route) => {
    const url = route.request().url();
    if (/^(file|data|blob):/.test(url)) return route.continue();
    requests.push(url);
    return route.abort();
  });
  const page = await context.newPage();
  const errors = [];
  page.on("request", (request) => {
    if (!/^(file|data|blob):/.test(request.url())) requests.push(request.url());
  });
  page.on("console", (line) => { if (line.type() === "error") errors.push(line.text()); });
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.goto(pageUrl);
  await page.waitForFunction(() => !document.getElementById("convert").disabled);
  return { page, errors, close: () => context.close() };
}

// Fills the form and presses Convert. Returns the download's name and bytes (or null when there
// was none) and the texts of the alert and the status.
async function convert(page, { file, dataName, outName }) {
  if (file) await page.getByLabel("In-file").setInputFiles({ name: file.name, mimeType: "application/octet-stream", buffer: Buffer.from(file.bytes) });
  await page.getByLabel("Data name").fill(dataName);
  await page.getByLabel("Out-file name").fill(outName);
  let download = null;
  const onDownload = (d) => { download = d; };
  page.on("download", onDownload);
  await page.getByRole("button", { name: "Convert" }).click();
  await page.waitForFunction(() => document.getElementById("failure").textContent !== "" ||
    !document.getElementById("result").hidden);
  // A download, if any, has been started by now; let it arrive.
  await page.waitForTimeout(100);
  page.off("download", onDownload);
  const result = {
    alert: await page.getByRole("alert").textContent(),
    status: await page.getByRole("status").textContent(),
    download: null,
  };
  if (download) result.download = { name: download.suggestedFilename(), bytes: new Uint8Array(fs.readFileSync(await download.path())) };
  return result;
}

const cases = [
  { label: "source header only", size: 7, dataName: "ABC", outSize: 128 },
  { label: "thousand bytes", size: 1000, dataName: "FOURTEEN_CHARS", outSize: 1121 },
  { label: "at the limit", size: 65536, dataName: "A_NAME_OF_TWENTY_XYZ", outSize: 65657 },
  { label: "over the limit", size: 70000, dataName: "BIG", outSize: 65657,
    warning: "warning: using only the first 65536 bytes of in-file 'in.bin': it is longer than 65536 bytes" },
  { label: "UTF-8 data name", size: 50, dataName: "日本語のデータ名", outSize: 171 },
];

for (const c of cases) {
  test(`converts byte for byte: ${c.label}`, async () => {
    const { page, errors, close } = await openPage();
    const inFile = sampleBytes(c.size);
    const r = await convert(page, { file: { name: "in.bin", bytes: inFile }, dataName: c.dataName, outName: "out.bin" });
    assert.equal(r.alert, "");
    assert.equal(r.status, c.warning ?? "");
    assert.ok(r.download, "nothing was downloaded");
    assert.equal(r.download.name, "out.bin");
    assert.equal(r.download.bytes.length, c.outSize);
    assert.deepEqual(r.download.bytes, expectedOutFile(inFile, c.dataName));
    assert.equal(await page.getByLabel("Out-header bytes").textContent(), hexLines(r.download.bytes));
    assert.deepEqual(errors, []);
    await close();
  });
}

test("a small fixture shows its out-header and fields", async () => {
  const { page, errors, close } = await openPage();
  const inFile = new Uint8Array([0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x50, 0x41, 0x59]);
  const r = await convert(page, { file: { name: "in.bin", bytes: inFile }, dataName: "ABC", outName: "scene.out" });
  const header = [0x01, 0x41, 0x42, 0x43, ...Array(11).fill(0), 0x0d, 0x00, 0x0d, 0x03, 0x00, 0x11, 0x12, 0x15, 0x16];
  assert.deepEqual([...r.download.bytes.subarray(0, 24)], header);
  assert.equal(await page.getByRole("cell").nth(0).textContent(), "ABC");
  assert.equal(await page.getByRole("cell").nth(1).textContent(), "3");
  assert.equal(await page.getByRole("cell").nth(2).textContent(), "11 12 15 16");
  if (process.env.BINCONV_SCREENSHOT) await page.screenshot({ path: process.env.BINCONV_SCREENSHOT, fullPage: true });
  assert.deepEqual(errors, []);
  await close();
});

const failures = [
  { label: "no file chosen", file: null, alert: "no in-file: none was chosen" },
  { label: "an empty in-file", file: { name: "empty.bin", bytes: new Uint8Array(0) },
    alert: "cannot convert in-file 'empty.bin': shorter than the 7-byte source header" },
  { label: "an in-file shorter than the source header", file: { name: "short.bin", bytes: sampleBytes(6) },
    alert: "cannot convert in-file 'short.bin': shorter than the 7-byte source header" },
  { label: "an empty data name", dataName: "", alert: "no data name: it is empty" },
  { label: "a data name with a blank", dataName: "MY NAME", alert: "cannot use data name 'MY NAME': it holds a blank" },
  { label: "an empty out-file name", outName: "", alert: "no out-file name: it is empty" },
  { label: "an out-file name with a blank", outName: "my scene.out", alert: "cannot use out-file name 'my scene.out': it holds a blank" },
  { label: "an out-file name with a slash", outName: "sub/x.out", alert: "cannot use out-file name 'sub/x.out': it holds a '/'" },
  { label: "an out-file name with a backslash", outName: "sub\\x.out", alert: "cannot use out-file name 'sub\\x.out': it holds a '\\'" },
  { label: "an out-file name too long", outName: "n".repeat(256), alert: `cannot use out-file name '${"n".repeat(256)}': longer than 255 bytes` },
];

test("every failure is told and nothing is downloaded", async () => {
  const { page, errors, close } = await openPage();
  for (const f of failures) {
    await page.getByLabel("In-file").setInputFiles([]);
    const r = await convert(page, {
      file: f.file === undefined ? { name: "in.bin", bytes: sampleBytes(100) } : f.file,
      dataName: f.dataName ?? "N", outName: f.outName ?? "out.bin",
    });
    assert.equal(r.alert, f.alert, f.label);
    assert.equal(r.download, null, f.label);
    assert.equal(await page.locator("#result").isHidden(), true, f.label);
  }
  assert.deepEqual(errors, []);
  await close();
});

test("names are shown as text, escaped as in the tool's messages", async () => {
  const { page, errors, close } = await openPage();
  const r = await convert(page, { file: { name: "in.bin", bytes: sampleBytes(20) }, dataName: "<b>x</b>\u202e", outName: "out.bin" });
  assert.equal(r.alert, "");
  assert.equal(await page.getByRole("cell").nth(0).textContent(), "<b>x</b>\\xE2\\x80\\xAE");
  assert.equal(await page.locator("td b").count(), 0);
  assert.deepEqual(errors, []);
  await close();
});

test("the page counts the data name's stored bytes as it is typed", async () => {
  const { page, close } = await openPage();
  const stored = page.locator("#stored");
  assert.equal(await stored.textContent(), "0 of 14 bytes stored");
  await page.getByLabel("Data name").pressSequentially("café");
  assert.equal(await stored.textContent(), "5 of 14 bytes stored");
  await page.getByLabel("Data name").fill("A_NAME_OF_TWENTY_XYZ");
  assert.equal(await stored.textContent(), "14 of 14 bytes stored");
  await close();
});

test("a 20 MB in-file costs only its first bytes", async () => {
  const { page, errors, close } = await openPage();
  const inFile = sampleBytes(20 * 1024 * 1024, 7);
  const r = await convert(page, { file: { name: "big.bin", bytes: inFile }, dataName: "BIG", outName: "big.out" });
  assert.deepEqual(r.download.bytes, expectedOutFile(inFile, "BIG"));
  assert.match(r.status, /^warning: using only the first 65536 bytes of in-file 'big.bin'/);
  assert.deepEqual(errors, []);
  await close();
});

test("a second conversion owes nothing to the first", async () => {
  const { page, errors, close } = await openPage();
  await convert(page, { file: { name: "big.bin", bytes: sampleBytes(70000, 3) }, dataName: "A_LONG_DATA_NAME", outName: "first.out" });
  const second = sampleBytes(9, 5);
  const r = await convert(page, { file: { name: "small.bin", bytes: second }, dataName: "S", outName: "second.out" });
  assert.equal(r.status, "");
  assert.equal(r.download.name, "second.out");
  assert.deepEqual(r.download.bytes, expectedOutFile(second, "S"));
  assert.deepEqual(errors, []);
  await close();
});

test("the keyboard alone converts", async () => {
  const { page, errors, close } = await openPage();
  await page.getByLabel("In-file").setInputFiles({ name: "in.bin", mimeType: "application/octet-stream", buffer: Buffer.from(sampleBytes(30)) });
  await page.getByLabel("In-file").focus();
  await page.keyboard.press("Tab");
  await page.keyboard.type("KEYS");
  await page.keyboard.press("Tab");
  await page.keyboard.type("keys.out");
  const [download] = await Promise.all([page.waitForEvent("download"), page.keyboard.press("Enter")]);
  assert.equal(download.suggestedFilename(), "keys.out");
  assert.deepEqual(new Uint8Array(fs.readFileSync(await download.path())), expectedOutFile(sampleBytes(30), "KEYS"));
  assert.deepEqual(errors, []);
  await close();
});

test("served by a static web server, it works the same and asks for nothing else", async () => {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    response.end(fs.readFileSync(process.env.BINCONV_PAGE));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const url = `http://127.0.0.1:${server.address().port}/binconv.html`;
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  const asked = [];
  // The browser may look for a site icon on its own; the page itself asks for nothing.
  page.on("request", (request) => {
    if (!/^(data|blob):/.test(request.url()) && !request.url().endsWith("/favicon.ico")) asked.push(request.url());
  });
  await page.goto(url);
  await page.waitForFunction(() => !document.getElementById("convert").disabled);
  const inFile = sampleBytes(500, 9);
  const r = await convert(page, { file: { name: "in.bin", bytes: inFile }, dataName: "SERVED", outName: "served.out" });
  assert.deepEqual(r.download.bytes, expectedOutFile(inFile, "SERVED"));
  assert.deepEqual(asked, [url]);
  await context.close();
  server.close();
});

test("a file dropped onto the page is the in-file", async () => {
  const { page, errors, close } = await openPage();
  const inFile = sampleBytes(300, 11);
  await page.evaluate((bytes) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], "dropped.bin"));
    document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, [...inFile]);
  const r = await convert(page, { file: null, dataName: "DROPPED", outName: "dropped.out" });
  assert.equal(r.alert, "");
  assert.deepEqual(r.download.bytes, expectedOutFile(inFile, "DROPPED"));
  assert.deepEqual(errors, []);
  await close();
});

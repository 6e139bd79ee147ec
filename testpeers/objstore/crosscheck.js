// Signs a table of requests and signed addresses with the ali-oss package, offline.
//
// Input: a JSON file {keyId, secret, cases: [...]}. A case is either
//   {id, kind: "request", op, endpoint, bucket, object, method, headers, uploadId, partNumber}
//     where op is "init", "part", "list", "complete" (the sub-resources are those that
//     ali-oss's own operation of that name signs) or "plain" (none);
//   {id, kind: "url", endpoint, cname, bucket, object, expires}.
// Output: one line per case, "<id>\t<Authorization header or signed address>".
// Signatures come from ali-oss's own canonical-string builder and signer; signed
// addresses from its signatureUrl with the clock stubbed, so Expires is the case's.
// No request leaves the process: the client's request function is replaced.
'use strict';

const fs = require('fs');
const utility = require('utility');
const OSS = require('ali-oss');
const signUtils = require('ali-oss/lib/common/signUtils');

const input = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));

function client(endpoint, bucket, cname) {
  return new OSS({ endpoint, bucket, cname: !!cname, accessKeyId: input.keyId, accessKeySecret: input.secret });
}

class Captured extends Error {
  constructor(params) {
    super('captured');
    this.params = params;
  }
}

// The request parameters (method, object, sub-resources) that ali-oss's operation `op` builds.
async function operationParams(oss, c) {
  oss.request = async params => {
    throw new Captured(params);
  };
  oss._createStream = async () => null;
  try {
    if (c.op === 'init') await oss.initMultipartUpload(c.object);
    else if (c.op === 'part') await oss.uploadPart(c.object, c.uploadId, c.partNumber, '/dev/null', 0, 0);
    else if (c.op === 'list') await oss.listParts(c.object, c.uploadId, { 'max-parts': 1000, 'part-number-marker': '' });
    else if (c.op === 'complete') await oss.completeMultipartUpload(c.object, c.uploadId, [{ number: 1, etag: '"E"' }]);
    else return { method: c.method, bucket: c.bucket, object: c.object, subres: undefined };
  } catch (e) {
    if (e instanceof Captured) return e.params;
    throw e;
  }
  throw new Error(`operation ${c.op} sent nothing`);
}

async function main() {
  const lines = [];
  for (const c of input.cases) {
    if (c.kind === 'url') {
      // Expires = the stubbed clock + the given validity: the case's absolute expiry.
      utility.timestamp = () => 0;
      const url = client(c.endpoint, c.bucket, c.cname).signatureUrl(c.object, { expires: c.expires });
      lines.push(`${c.id}\t${url}`);
      continue;
    }
    const oss = client(c.endpoint, c.bucket, false);
    const params = await operationParams(oss, c);
    const resource = oss._getResource({ bucket: params.bucket, object: params.object });
    // The client this table stands for signs the Date header; ali-oss's own requests sign
    // x-oss-date instead, so its canonical-string builder is given the date line itself.
    const date = Object.entries(c.headers).find(([name]) => name.toLowerCase() === 'date');
    const canonical = signUtils.buildCanonicalString(
      params.method,
      resource,
      { headers: c.headers, parameters: params.subres },
      date ? date[1] : undefined
    );
    lines.push(`${c.id}\t${signUtils.authorization(input.keyId, input.secret, canonical, 'utf-8')}`);
  }
  process.stdout.write(lines.join('\n') + '\n');
}

main().catch(e => {
  process.stderr.write(`${e.stack}\n`);
  process.exit(1);
});

// Form data written out as a multipart/form-data body. The shell's HTTP proxy needs the body's
// bytes, and the web view cannot serialise form data holding a file (a Request built from it
// refuses to read the file's part), so the page writes the body itself, as a browser would.

const CRLF = '\r\n';

// Names and file names go in quotes: quotes and line breaks are percent-encoded, as browsers do.
function quoted(text: string): string {
  return `"${text.replace(/"/g, '%22').replace(/\r/g, '%0D').replace(/\n/g, '%0A')}"`;
}

function boundary(): string {
  const random = new Uint8Array(16);
  crypto.getRandomValues(random);
  return `----qav${[...random].map((byte) => byte.toString(16).padStart(2, '0')).join('')}`;
}

/** The body's bytes and its content type (with the boundary). */
export async function multipartBody(form: FormData): Promise<{ bytes: Uint8Array; type: string }> {
  const mark = boundary();
  const encoder = new TextEncoder();
  const parts: Uint8Array[] = [];
  for (const [name, value] of form.entries()) {
    let head = `--${mark}${CRLF}Content-Disposition: form-data; name=${quoted(name)}`;
    if (typeof value === 'string') {
      parts.push(encoder.encode(`${head}${CRLF}${CRLF}${value}${CRLF}`));
      continue;
    }
    head += `; filename=${quoted(value.name)}${CRLF}Content-Type: ${value.type || 'application/octet-stream'}${CRLF}${CRLF}`;
    parts.push(encoder.encode(head), new Uint8Array(await value.arrayBuffer()), encoder.encode(CRLF));
  }
  parts.push(encoder.encode(`--${mark}--${CRLF}`));
  const bytes = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return { bytes, type: `multipart/form-data; boundary=${mark}` };
}

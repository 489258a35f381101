import { hasBody, hasFormBody } from "./body";
import type { SnippetRequest } from "./normalize";
import { goQuote, jsonQuote, rustBytes, rustQuote } from "./quote";

export function goSnippet(r: SnippetRequest): string {
  const S = goQuote;
  const body = hasBody(r);
  const imports = ["fmt", "io", "net/http", ...(body ? ["strings"] : [])];
  const failed = ["\tif err != nil {", "\t\tpanic(err)", "\t}"];
  const lines = ["package main", "", "import (", ...imports.map((name) => `\t${S(name)}`), ")", "", "func main() {"];
  if (body) {
    lines.push(`\tpayload := strings.NewReader(${S(r.bodyText)})`);
    lines.push(`\treq, err := http.NewRequest(${S(r.method)}, ${S(r.url)}, payload)`);
  } else {
    lines.push(`\treq, err := http.NewRequest(${S(r.method)}, ${S(r.url)}, nil)`);
  }
  lines.push(...failed);
  for (const h of r.headers) lines.push(`\treq.Header.Add(${S(h.key)}, ${S(h.value)})`);
  lines.push("\tres, err := http.DefaultClient.Do(req)", ...failed);
  lines.push("\tdefer res.Body.Close()", "\tbody, _ := io.ReadAll(res.Body)", "\tfmt.Println(res.StatusCode, string(body))", "}");
  return lines.join("\n");
}

export function rustSnippet(r: SnippetRequest): string {
  const S = rustQuote;
  const pad = " ".repeat(8);
  const lines = [
    "#[tokio::main]",
    "async fn main() -> Result<(), Box<dyn std::error::Error>> {",
    "    let client = reqwest::Client::new();",
    "    let res = client",
    `${pad}.request(reqwest::Method::from_bytes(${rustBytes(r.method)})?, ${S(r.url)})`,
  ];
  for (const h of r.headers) lines.push(`${pad}.header(${S(h.key)}, ${S(h.value)})`);
  if (hasFormBody(r)) {
    lines.push(`${pad}.form(&[${r.formFields.map((f) => `(${S(f.key)}, ${S(f.value)})`).join(", ")}])`);
  } else if (hasBody(r)) {
    lines.push(`${pad}.body(${S(r.bodyText)})`);
  }
  lines.push(`${pad}.send()`, `${pad}.await?;`, '    println!("Status: {}", res.status());');
  lines.push('    println!("{}", res.text().await?);', "    Ok(())", "}");
  return lines.join("\n");
}

export function javaSnippet(r: SnippetRequest): string {
  const S = jsonQuote;
  const pad = " ".repeat(12);
  const publisher = hasBody(r)
    ? `HttpRequest.BodyPublishers.ofString(${S(r.bodyText)})`
    : "HttpRequest.BodyPublishers.noBody()";
  const lines = [
    "import java.net.URI;",
    "import java.net.http.HttpClient;",
    "import java.net.http.HttpRequest;",
    "import java.net.http.HttpResponse;",
    "",
    "public class ApiRequest {",
    "    public static void main(String[] args) throws Exception {",
    "        HttpClient client = HttpClient.newHttpClient();",
    "        HttpRequest request = HttpRequest.newBuilder()",
    `${pad}.uri(URI.create(${S(r.url)}))`,
  ];
  for (const h of r.headers) lines.push(`${pad}.header(${S(h.key)}, ${S(h.value)})`);
  lines.push(`${pad}.method(${S(r.method)}, ${publisher})`, `${pad}.build();`, "");
  lines.push("        HttpResponse<String> response = client.send(request, HttpResponse.BodyHandlers.ofString());");
  lines.push("        System.out.println(response.statusCode());", "        System.out.println(response.body());", "    }", "}");
  return lines.join("\n");
}

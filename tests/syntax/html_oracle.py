#!/usr/bin/env python3
"""Reads an HTML page of coloured text back with Python's html.parser: prints
the text inside PRE as UTF-8 hexadecimal on the first line, then one line per
CSS rule of the STYLE element with its class name."""
import html.parser
import sys


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.where = []
        self.text = []
        self.style = []

    def handle_starttag(self, tag, attrs):
        self.where.append(tag)

    def handle_endtag(self, tag):
        if tag in self.where:
            while self.where.pop() != tag:
                pass

    def handle_data(self, data):
        if 'pre' in self.where:
            self.text.append(data)
        elif 'style' in self.where:
            self.style.append(data)

    def handle_comment(self, data):
        if 'style' in self.where:
            self.style.append(data)


def main():
    path, encoding = sys.argv[1], sys.argv[2]
    page = Page()
    page.feed(open(path, encoding=encoding, newline='').read())
    page.close()
    print(''.join(page.text).encode('utf-8').hex())
    for line in ''.join(page.style).splitlines():
        line = line.strip()
        if line.startswith('.'):
            print(line[1:].split(' ', 1)[0])


if __name__ == '__main__':
    main()
